/*
 * Builds the objects that carry a navigation, resource request, web message or process failure to
 * the host's handlers and bring its answers back. Each factory fills a static vtable on its first
 * call and then sets the fields of a new object, which the slots read or change. The engine raises
 * an event with such an object and afterwards looks at the same fields, such as `cancel`,
 * `response` and `deferral`, to see what the host decided. Streams and responses that cross this
 * border are held by COM references, because they may be used after the host's handler has
 * returned.
 */
#include "event_args.hpp"

#include "queue.hpp"

namespace standin {

Deferral* make_deferral(std::function<void()> on_complete) {
  static const ICoreWebView2DeferralVtbl vt = [] {
    auto v = STANDIN_VTABLE(Deferral, ICoreWebView2Deferral);
    v.Complete = [](ICoreWebView2Deferral* s) -> HRESULT {
      auto* d = self_of<Deferral>(s);
      log_call("ICoreWebView2Deferral::Complete");
      // A repeated Complete fails here, before anything is posted, so the continuation is queued
      // at most once for a deferral. The flag is set before posting for the same reason.
      if (d->completed) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
      d->completed = true;
      // The continuation is queued instead of being called here, so the engine's next step does
      // not run nested inside the host's call to Complete. A deferral without a continuation still
      // completes normally.
      if (d->on_complete) post(d->on_complete);
      return S_OK;
    };
    return v;
  }();
  auto* d = make_object<Deferral>(vt);
  d->on_complete = std::move(on_complete);
  return d;
}

RequestHeaders* make_request_headers() {
  static const ICoreWebView2HttpRequestHeadersVtbl vt = [] {
    auto v = STANDIN_VTABLE(RequestHeaders, ICoreWebView2HttpRequestHeaders);
    v.GetHeader = [](ICoreWebView2HttpRequestHeaders* s, LPCWSTR name, LPWSTR* value) -> HRESULT {
      log_call("ICoreWebView2HttpRequestHeaders::GetHeader", {{"name", utf8(name)}});
      // The lookup ignores case and takes the first match; a null name matches nothing.
      const std::wstring* found = self_of<RequestHeaders>(s)->list.find(name);
      // A missing header is reported by the error code alone: `value` is not written, so the host
      // must check the result before using it.
      if (!found) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
      return co_string(*found, value);
    };
    v.Contains = [](ICoreWebView2HttpRequestHeaders* s, LPCWSTR name, BOOL* value) -> HRESULT {
      log_call("ICoreWebView2HttpRequestHeaders::Contains", {{"name", utf8(name)}});
      if (!value) return E_POINTER;
      *value = self_of<RequestHeaders>(s)->list.find(name) != nullptr;
      return S_OK;
    };
    v.SetHeader = [](ICoreWebView2HttpRequestHeaders* s, LPCWSTR name, LPCWSTR value) -> HRESULT {
      log_call("ICoreWebView2HttpRequestHeaders::SetHeader", {{"name", utf8(name)}, {"value", utf8(value)}});
      self_of<RequestHeaders>(s)->list.items.emplace_back(name ? name : L"", value ? value : L"");
      return S_OK;
    };
    return v;
  }();
  auto* h = make_object<RequestHeaders>(vt);
  // Each new list starts with this single entry, so GetHeader for "accept" succeeds on an
  // untouched request while other names give ERROR_NOT_FOUND.
  h->list.items = {{L"Accept", L"text/html,*/*"}};
  return h;
}

// Only the URI varies between requests: the method keeps its default, GET, and the member
// initializer gives each request a headers object of its own.
Request* make_request(const std::wstring& uri) {
  static const ICoreWebView2WebResourceRequestVtbl vt = [] {
    auto v = STANDIN_VTABLE(Request, ICoreWebView2WebResourceRequest);
    STANDIN_TEXT(Request, ICoreWebView2WebResourceRequest, ICoreWebView2WebResourceRequest, get_Uri, uri)
    STANDIN_TEXT(Request, ICoreWebView2WebResourceRequest, ICoreWebView2WebResourceRequest, get_Method, method)
    v.get_Content = [](ICoreWebView2WebResourceRequest*, IStream** content) -> HRESULT {
      log_call("ICoreWebView2WebResourceRequest::get_Content");
      // These requests have no body. The host gets S_OK with a null stream, so success alone does
      // not mean there is something to read.
      if (!content) return E_POINTER;
      *content = nullptr;
      return S_OK;
    };
    STANDIN_HAND_OUT(Request, ICoreWebView2WebResourceRequest, ICoreWebView2WebResourceRequest, get_Headers,
                     ICoreWebView2HttpRequestHeaders, headers)
    return v;
  }();
  auto* r = make_object<Request>(vt);
  r->uri = uri;
  return r;
}

// Serves the environment's CreateWebResourceResponse, so the arguments come straight from the
// host. A null stream means an empty body, and null texts become empty strings.
Response* make_response(IStream* content, int status, LPCWSTR reason, LPCWSTR headers) {
  static const ICoreWebView2WebResourceResponseVtbl vt = [] {
    auto v = STANDIN_VTABLE(Response, ICoreWebView2WebResourceResponse);
    v.get_Content = [](ICoreWebView2WebResourceResponse* s, IStream** content) -> HRESULT {
      log_call("ICoreWebView2WebResourceResponse::get_Content");
      if (!content) return E_POINTER;
      *content = self_of<Response>(s)->content;
      // The caller receives a reference of its own and must release it. A response without content
      // gives S_OK and null.
      if (*content) (*content)->AddRef();
      return S_OK;
    };
    v.put_Content = [](ICoreWebView2WebResourceResponse* s, IStream* content) -> HRESULT {
      log_call("ICoreWebView2WebResourceResponse::put_Content");
      if (content) content->AddRef();
      self_of<Response>(s)->content = content;
      return S_OK;
    };
    STANDIN_ANSWER(Response, ICoreWebView2WebResourceResponse, ICoreWebView2WebResourceResponse, get_StatusCode, int,
                   status)
    STANDIN_STORE(Response, ICoreWebView2WebResourceResponse, ICoreWebView2WebResourceResponse, put_StatusCode, int,
                  "status", status)
    STANDIN_TEXT(Response, ICoreWebView2WebResourceResponse, ICoreWebView2WebResourceResponse, get_ReasonPhrase, reason)
    v.put_ReasonPhrase = [](ICoreWebView2WebResourceResponse* s, LPCWSTR reason) -> HRESULT {
      log_call("ICoreWebView2WebResourceResponse::put_ReasonPhrase", {{"reason", utf8(reason)}});
      self_of<Response>(s)->reason = reason ? reason : L"";
      return S_OK;
    };
    return v;
  }();
  auto* r = make_object<Response>(vt);
  r->content = content;
  // The response needs its own reference, because the body is read only once the host has
  // answered, by which time the host may have released the stream.
  if (content) content->AddRef();
  r->status = status;
  // A std::wstring must not be built from a null pointer, hence the fallback here and for the
  // headers.
  r->reason = reason ? reason : L"";
  r->headers = headers ? headers : L"";
  return r;
}

// Reads from the stream's current position, without rewinding, until a read fails or yields
// nothing. With full reads, a body of 20000 bytes arrives as 8192, 8192 and 3616, and a fourth
// read that yields 0 ends the loop. A null stream gives an empty string.
std::string read_all(IStream* stream) {
  std::string out;
  if (stream == nullptr) return out;
  char buf[8192];
  while (true) {
    ULONG got = 0;
    HRESULT hr = stream->Read(buf, sizeof buf, &got);
    // Appending comes before the check so that bytes delivered along with a failing result are
    // kept. `got` is reset on each pass, so a failure that delivers nothing adds nothing.
    out.append(buf, got);
    // A short read does not end the loop: S_FALSE is a success code, so only a real failure or
    // zero bytes does.
    if (FAILED(hr) || got == 0) break;
  }
  return out;
}

// The response starts as null and stays so unless the host calls put_Response; the navigation code
// takes null to mean that the host did not serve the request. The caller sets
// `on_deferral_complete` itself, before raising the event.
ResourceArgs* make_resource_args(Request* request) {
  static const ICoreWebView2WebResourceRequestedEventArgsVtbl vt = [] {
    auto v = STANDIN_VTABLE(ResourceArgs, ICoreWebView2WebResourceRequestedEventArgs);
    STANDIN_HAND_OUT(ResourceArgs, ICoreWebView2WebResourceRequestedEventArgs,
                     ICoreWebView2WebResourceRequestedEventArgs, get_Request, ICoreWebView2WebResourceRequest, request)
    v.get_Response = [](ICoreWebView2WebResourceRequestedEventArgs* s,
                        ICoreWebView2WebResourceResponse** out) -> HRESULT {
      log_call("ICoreWebView2WebResourceRequestedEventArgs::get_Response");
      if (!out) return E_POINTER;
      // Before the host has put a response this yields null with S_OK. Otherwise the caller gets a
      // counted reference.
      auto* r = self_of<ResourceArgs>(s)->response;
      *out = r ? &r->iface : nullptr;
      if (r) add_ref(&r->iface);
      return S_OK;
    };
    v.put_Response = [](ICoreWebView2WebResourceRequestedEventArgs* s, ICoreWebView2WebResourceResponse* r) -> HRESULT {
      log_call("ICoreWebView2WebResourceRequestedEventArgs::put_Response");
      // The reference keeps the response alive until the navigation reads it, which with a
      // deferral happens after the handler has returned. Null is accepted and leaves the request
      // unserved.
      if (r) add_ref(r);
      // Only responses made by this engine's environment are accepted.
      self_of<ResourceArgs>(s)->response = reinterpret_cast<Response*>(r);
      return S_OK;
    };
    // The deferral is made only when the host asks for it, so `deferral` still being null after
    // the event means that the answer is already final.
    STANDIN_DEFERRAL(ResourceArgs, ICoreWebView2WebResourceRequestedEventArgs,
                     ICoreWebView2WebResourceRequestedEventArgs)
    v.get_ResourceContext = [](ICoreWebView2WebResourceRequestedEventArgs*,
                               COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) -> HRESULT {
      log_call("ICoreWebView2WebResourceRequestedEventArgs::get_ResourceContext");
      if (!context) return E_POINTER;
      *context = 1;  // a document
      return S_OK;
    };
    return v;
  }();
  auto* a = make_object<ResourceArgs>(vt);
  a->request = request;
  return a;
}

// `cancel` starts as FALSE and is the host's answer: navigate() reads it after the event has been
// raised. A redirect gets a second object with the same id and `redirected` set, so the host
// decides about each address separately.
NavigationStartingArgs* make_starting_args(const std::wstring& uri, bool user_initiated, UINT64 id, bool redirected) {
  static const ICoreWebView2NavigationStartingEventArgsVtbl vt = [] {
    auto v = STANDIN_VTABLE(NavigationStartingArgs, ICoreWebView2NavigationStartingEventArgs);
    STANDIN_TEXT(NavigationStartingArgs, ICoreWebView2NavigationStartingEventArgs,
                 ICoreWebView2NavigationStartingEventArgs, get_Uri, uri)
    STANDIN_ANSWER(NavigationStartingArgs, ICoreWebView2NavigationStartingEventArgs,
                   ICoreWebView2NavigationStartingEventArgs, get_IsUserInitiated, BOOL, user_initiated)
    STANDIN_ANSWER(NavigationStartingArgs, ICoreWebView2NavigationStartingEventArgs,
                   ICoreWebView2NavigationStartingEventArgs, get_IsRedirected, BOOL, redirected)
    STANDIN_ANSWER(NavigationStartingArgs, ICoreWebView2NavigationStartingEventArgs,
                   ICoreWebView2NavigationStartingEventArgs, get_Cancel, BOOL, cancel)
    STANDIN_STORE_FLAG(NavigationStartingArgs, ICoreWebView2NavigationStartingEventArgs,
                       ICoreWebView2NavigationStartingEventArgs, put_Cancel, "cancel", cancel)
    STANDIN_ANSWER(NavigationStartingArgs, ICoreWebView2NavigationStartingEventArgs,
                   ICoreWebView2NavigationStartingEventArgs, get_NavigationId, UINT64, id)
    return v;
  }();
  auto* a = make_object<NavigationStartingArgs>(vt);
  a->uri = uri;
  a->user_initiated = user_initiated;
  a->redirected = redirected;
  a->id = id;
  return a;
}

// `success` and `status` are stored independently, so the caller must pass a pair that agrees,
// such as false with 14 for a cancelled navigation. The id has to be the one its
// NavigationStarting carried, since that is how the host matches the two.
NavigationCompletedArgs* make_completed_args(bool success, int status, UINT64 id) {
  static const ICoreWebView2NavigationCompletedEventArgsVtbl vt = [] {
    auto v = STANDIN_VTABLE(NavigationCompletedArgs, ICoreWebView2NavigationCompletedEventArgs);
    STANDIN_ANSWER(NavigationCompletedArgs, ICoreWebView2NavigationCompletedEventArgs,
                   ICoreWebView2NavigationCompletedEventArgs, get_IsSuccess, BOOL, success)
    STANDIN_ANSWER(NavigationCompletedArgs, ICoreWebView2NavigationCompletedEventArgs,
                   ICoreWebView2NavigationCompletedEventArgs, get_WebErrorStatus, COREWEBVIEW2_WEB_ERROR_STATUS, status)
    STANDIN_ANSWER(NavigationCompletedArgs, ICoreWebView2NavigationCompletedEventArgs,
                   ICoreWebView2NavigationCompletedEventArgs, get_NavigationId, UINT64, id)
    return v;
  }();
  auto* a = make_object<NavigationCompletedArgs>(vt);
  a->success = success ? TRUE : FALSE;
  a->status = status;
  a->id = id;
  return a;
}

// Returns the object with empty fields. The caller fills in the source and the JSON before raising
// the event and, for a string message, sets both `is_string` and `as_string`.
MessageArgs* make_message_args() {
  static const ICoreWebView2WebMessageReceivedEventArgsVtbl vt = [] {
    auto v = STANDIN_VTABLE(MessageArgs, ICoreWebView2WebMessageReceivedEventArgs);
    STANDIN_TEXT(MessageArgs, ICoreWebView2WebMessageReceivedEventArgs, ICoreWebView2WebMessageReceivedEventArgs,
                 get_Source, source)
    STANDIN_TEXT(MessageArgs, ICoreWebView2WebMessageReceivedEventArgs, ICoreWebView2WebMessageReceivedEventArgs,
                 get_WebMessageAsJson, as_json)
    v.TryGetWebMessageAsString = [](ICoreWebView2WebMessageReceivedEventArgs* s, LPWSTR* out) -> HRESULT {
      log_call("ICoreWebView2WebMessageReceivedEventArgs::TryGetWebMessageAsString");
      auto* a = self_of<MessageArgs>(s);
      // A message that is not a string is refused, with the output cleared so that the host is not
      // left with a stale pointer. Its content remains available as JSON.
      if (!a->is_string) {
        if (out) *out = nullptr;
        return E_INVALIDARG;
      }
      return co_string(a->as_string, out);
    };
    return v;
  }();
  auto* a = make_object<MessageArgs>(vt);
  return a;
}

// The kind is passed on unchecked, so the host sees exactly the number the caller chose.
ProcessFailedArgs* make_process_failed_args(int kind) {
  static const ICoreWebView2ProcessFailedEventArgsVtbl vt = [] {
    auto v = STANDIN_VTABLE(ProcessFailedArgs, ICoreWebView2ProcessFailedEventArgs);
    STANDIN_ANSWER(ProcessFailedArgs, ICoreWebView2ProcessFailedEventArgs, ICoreWebView2ProcessFailedEventArgs,
                   get_ProcessFailedKind, COREWEBVIEW2_PROCESS_FAILED_KIND, kind)
    return v;
  }();
  auto* a = make_object<ProcessFailedArgs>(vt);
  a->kind = kind;
  return a;
}

}  // namespace standin
