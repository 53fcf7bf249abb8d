// Small COM helpers for the Win32 backend: an owning interface pointer, the
// handler objects the web view calls back, and owned CoTaskMem strings.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>

namespace shell::win32 {

template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(const ComPtr& o) : p_(o.p_) { if (p_) p_->AddRef(); }
  ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  ComPtr& operator=(ComPtr o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~ComPtr() { reset(); }

  // Takes a reference the caller already owns (an out parameter).
  static ComPtr adopt(T* p) {
    ComPtr c;
    c.p_ = p;
    return c;
  }
  // Keeps a borrowed pointer (an Invoke argument).
  static ComPtr retain(T* p) {
    if (p) p->AddRef();
    return adopt(p);
  }

  void reset() {
    if (p_) std::exchange(p_, nullptr)->Release();
  }
  T** put() {
    reset();
    return &p_;
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

// A string the callee allocated with CoTaskMemAlloc.
class CoString {
 public:
  CoString() = default;
  CoString(const CoString&) = delete;
  CoString& operator=(const CoString&) = delete;
  ~CoString() { CoTaskMemFree(p_); }
  LPWSTR* put() {
    CoTaskMemFree(std::exchange(p_, nullptr));
    return &p_;
  }
  [[nodiscard]] std::wstring_view view() const { return p_ ? std::wstring_view(p_) : std::wstring_view(); }

 private:
  LPWSTR p_ = nullptr;
};

// An HRESULT as the reports show it: "0x8007000E".
inline std::string hresult_text(HRESULT hr) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08lX", static_cast<unsigned long>(hr));
  return buf;
}

// A copy of `text` in CoTaskMem for a getter's out parameter; null for
// nothing.
inline HRESULT co_string(std::wstring_view text, bool null_if_empty, LPWSTR* out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (text.empty() && null_if_empty) return S_OK;
  auto* p = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  if (p == nullptr) return E_OUTOFMEMORY;
  std::copy(text.begin(), text.end(), p);
  p[text.size()] = L'\0';
  *out = p;
  return S_OK;
}

// Reference counting and QueryInterface for an object implementing one
// interface `I` (besides IUnknown).
template <typename I>
class ComObject : public I {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (IsEqualIID(riid, __uuidof(IUnknown)) || IsEqualIID(riid, __uuidof(I))) {
      *out = static_cast<I*>(this);
      this->AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }

 protected:
  ComObject() = default;
  virtual ~ComObject() = default;

 private:
  std::atomic<ULONG> refs_{1};
};

// A handler whose one method Invoke(Args...) calls a function.
template <typename I, typename... Args>
class Handler final : public ComObject<I> {
 public:
  using Fn = std::function<HRESULT(Args...)>;
  static ComPtr<I> make(Fn fn) { return ComPtr<I>::adopt(new Handler(std::move(fn))); }
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return fn_(args...); }

 private:
  explicit Handler(Fn fn) : fn_(std::move(fn)) {}
  Fn fn_;
};

}  // namespace shell::win32
