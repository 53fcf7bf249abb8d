// The plain value objects the engine hands to the host's handlers: a
// deferral, a resource request and its response, and the arguments of
// navigations, web messages and process failures.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "com.hpp"

namespace standin {

struct Deferral : Base<ICoreWebView2Deferral> {
  std::function<void()> on_complete;
  bool completed = false;
};

// Completing it posts `on_complete` (once; a second Complete is refused).
Deferral* make_deferral(std::function<void()> on_complete);

// The GetDeferral slot of arguments that hold `deferral` and
// `on_deferral_complete`: one deferral, made when first asked for, whose
// completion runs on_deferral_complete as it is then.
#define STANDIN_DEFERRAL(Owner, Iface, Logged)                           \
  v.GetDeferral = [](Iface* s, ICoreWebView2Deferral** out) -> HRESULT { \
    log_call(#Logged "::GetDeferral");                                   \
    if (!out) return E_POINTER;                                          \
    auto* a = self_of<Owner>(s);                                         \
    if (!a->deferral)                                                    \
      a->deferral = make_deferral([a] {                                  \
        if (a->on_deferral_complete) a->on_deferral_complete();          \
      });                                                                \
    add_ref(&a->deferral->iface);                                        \
    *out = &a->deferral->iface;                                          \
    return S_OK;                                                         \
  };

struct HeaderList {
  std::vector<std::pair<std::wstring, std::wstring>> items;
  const std::wstring* find(LPCWSTR name) const {
    for (const auto& [n, v] : items) {
      if (name && _wcsicmp(n.c_str(), name) == 0) return &v;
    }
    return nullptr;
  }
};

struct RequestHeaders : Base<ICoreWebView2HttpRequestHeaders> {
  HeaderList list;
};

RequestHeaders* make_request_headers();

struct Request : Base<ICoreWebView2WebResourceRequest> {
  std::wstring uri;
  std::wstring method = L"GET";
  RequestHeaders* headers = make_request_headers();
};

Request* make_request(const std::wstring& uri);

struct Response : Base<ICoreWebView2WebResourceResponse> {
  IStream* content = nullptr;
  int status = 0;
  std::wstring reason;
  std::wstring headers;
};

Response* make_response(IStream* content, int status, LPCWSTR reason, LPCWSTR headers);

// The whole content of a response stream, as the engine reads it.
std::string read_all(IStream* stream);

struct ResourceArgs : Base<ICoreWebView2WebResourceRequestedEventArgs> {
  Request* request = nullptr;
  Response* response = nullptr;
  Deferral* deferral = nullptr;
  std::function<void()> on_deferral_complete;
};

ResourceArgs* make_resource_args(Request* request);

struct NavigationStartingArgs : Base<ICoreWebView2NavigationStartingEventArgs> {
  std::wstring uri;
  BOOL user_initiated = FALSE;
  BOOL redirected = FALSE;
  BOOL cancel = FALSE;
  UINT64 id = 0;
};

NavigationStartingArgs* make_starting_args(const std::wstring& uri, bool user_initiated, UINT64 id,
                                           bool redirected = false);

struct NavigationCompletedArgs : Base<ICoreWebView2NavigationCompletedEventArgs> {
  BOOL success = TRUE;
  COREWEBVIEW2_WEB_ERROR_STATUS status = 0;
  UINT64 id = 0;
};

NavigationCompletedArgs* make_completed_args(bool success, int status, UINT64 id);

struct MessageArgs : Base<ICoreWebView2WebMessageReceivedEventArgs> {
  std::wstring source;
  std::wstring as_json;
  bool is_string = false;
  std::wstring as_string;
};

MessageArgs* make_message_args();

struct ProcessFailedArgs : Base<ICoreWebView2ProcessFailedEventArgs> {
  COREWEBVIEW2_PROCESS_FAILED_KIND kind = 0;
};

ProcessFailedArgs* make_process_failed_args(int kind);

}  // namespace standin
