/*
 * Finds a WebView2 Runtime, loads its client DLL and calls the entry point that DLL exports,
 * passing an options object and a user data folder, then runs the message loop until the engine
 * answers. A failure at any of these stages comes back as an EnvironmentError, whose flag
 * separates a missing runtime from one that was found but would not work. The wait is pump_until,
 * reached through create_and_wait, so the calling thread must be the one whose messages deliver
 * the engine's callback.
 */
#include "win32/environment.hpp"

#include <optional>
#include <string>

#include "text/utf16.hpp"

namespace shell::win32 {
namespace {

constexpr wchar_t kEntryPoint[] = L"CreateWebViewEnvironmentWithOptionsInternal";
// The options report this as their target version until the setter replaces it. runtime_not_found
// spells the same number out in its message, so change both together.
constexpr wchar_t kMinimumVersionText[] = L"86.0.616.0";

// The options the engine asks of its host: extra arguments, and the oldest
// runtime this backend's interfaces need.
class EnvironmentOptions final : public ComObject<ICoreWebView2EnvironmentOptions> {
 public:
  explicit EnvironmentOptions(std::wstring arguments) : arguments_(std::move(arguments)) {}

  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
    return co_string(arguments_, true, value);
  }
  // Null counts as empty in all three string setters, because a std::wstring cannot be assigned
  // from a null pointer.
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override {
    arguments_ = value ? value : L"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return co_string(language_, true, value); }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override {
    language_ = value ? value : L"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
    return co_string(target_version_, false, value);
  }
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override {
    target_version_ = value ? value : L"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
    if (allow == nullptr) return E_POINTER;
    *allow = sso_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) override {
    sso_ = allow;
    return S_OK;
  }

 private:
  std::wstring arguments_;
  std::wstring language_;
  std::wstring target_version_ = kMinimumVersionText;
  BOOL sso_ = FALSE;
};

// Why discovery found nothing, naming where it looked.
EnvironmentError runtime_not_found(const RuntimeOverrides& overrides) {
  constexpr HRESULT kNotFound = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  // With no folder override the message speaks of an installed runtime; with one it quotes the
  // folder and names the policy or the environment variable that set it, so the user knows which
  // setting to correct.
  std::string where = overrides.browser_executable_folder.empty()
                          ? std::string("no installed WebView2 Runtime of version 86.0.616.0 or later")
                          : "no WebView2 Runtime in " +
                                std::string(overrides.browser_executable_folder_by_policy
                                                ? "the folder of the BrowserExecutableFolder policy"
                                                : "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER") +
                                " \"" + narrow(overrides.browser_executable_folder) + "\"";
  return EnvironmentError{kNotFound, true,
                          "could not find the WebView2 Runtime: " + where + " (" + hresult_text(kNotFound) + ")"};
}

}  // namespace

bool pump_until(const bool& done) {
  MSG msg;
  while (!done) {
    // This blocks until a message arrives, so `done` has to be set by a callback that runs on this
    // thread while messages are handled; a flag set from another thread would not wake it. If
    // `done` is already true on entry, no message is taken.
    BOOL r = GetMessageW(&msg, nullptr, 0, 0);
    if (r == 0) {
      // GetMessageW has removed the quit message, so it is posted again with the same exit code;
      // otherwise the outer loop would never see it and would keep running.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return false;
    }
    // On an error `msg` holds nothing to dispatch. The caller sees the same false as for a quit,
    // but no quit message is posted.
    if (r == -1) return false;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return true;
}

std::variant<ComPtr<ICoreWebView2Environment>, EnvironmentError> create_environment(
    const RuntimeOverrides& overrides, std::wstring_view data_folder_name, std::wstring_view window_arguments) {
  constexpr HRESULT kNotFound = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  std::optional<RuntimeLocation> location = find_runtime(overrides, exe_folder(), read_registry, file_exists);
  if (!location) return runtime_not_found(overrides);

  // Loaded for good: the engine's objects live in it until the process ends.
  HMODULE dll = LoadLibraryExW(location->client_dll.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (dll == nullptr) {
    // Read before the message is built, since the calls made there may overwrite the thread's last
    // error.
    HRESULT hr = HRESULT_FROM_WIN32(GetLastError());
    return EnvironmentError{hr, false,
                            "could not load " + narrow(location->client_dll) + " (" + hresult_text(hr) + ")"};
  }
  // GetProcAddress takes a narrow name, hence narrow(). The step through void* avoids a compiler
  // warning about casting between unrelated function pointer types.
  auto entry = reinterpret_cast<CreateWebViewEnvironmentWithOptionsInternalFn>(
      reinterpret_cast<void*>(GetProcAddress(dll, narrow(kEntryPoint).c_str())));
  if (entry == nullptr) {
    HRESULT hr = HRESULT_FROM_WIN32(GetLastError());
    return EnvironmentError{hr, false, "the WebView2 Runtime lacks its entry point (" + hresult_text(hr) + ")"};
  }

  auto options = ComPtr<ICoreWebView2EnvironmentOptions>::adopt(
      new EnvironmentOptions(browser_arguments(window_arguments, overrides)));
  const std::wstring data_folder = user_data_folder(overrides, local_app_data(), data_folder_name);

  ComPtr<ICoreWebView2Environment> environment;
  // The lambda may capture locals by reference because create_and_wait calls it before returning,
  // while the folder string and the options are still alive.
  HRESULT hr = create_and_wait<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
      [&](ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
        return entry(true, static_cast<int>(location->kind), data_folder.c_str(), options.get(), handler);
      },
      environment);
  if (FAILED(hr)) {
    // The engine itself can answer "file not found" even after discovery succeeded; that too is
    // reported as a missing runtime.
    return EnvironmentError{hr, hr == kNotFound,
                            "the WebView2 environment could not be created (" + hresult_text(hr) + ")"};
  }
  return environment;
}

}  // namespace shell::win32
