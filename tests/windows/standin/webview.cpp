/*
 * Builds the web view object that the host drives through ICoreWebView2, as a table of functions
 * that log each call and play a small part of the engine. make_webview fills the table group by
 * group, and webview_vtable_4 then extends it to ICoreWebView2_4; the web views share that one
 * table and keep their own state in WebView. Navigations are handed on to host_navigation or
 * navigate, and completion handlers are posted, so that they run after the call that registered
 * them has returned. Failures named by the scenario come in through the run that the environment
 * points to.
 */
#include <cstring>

#include "queue.hpp"
#include "webview.hpp"

namespace standin {
namespace {

// What it shows and where it goes: its settings, the page, the history.
void set_webview_navigation(ICoreWebView2Vtbl& v) {
  v.get_Settings = [](ICoreWebView2* s, ICoreWebView2Settings** out) -> HRESULT {
    log_call("ICoreWebView2::get_Settings");
    if (!out) return E_POINTER;
    *out = nullptr;
    auto* w = self_of<WebView>(s);
    // The out pointer is already null here, so a failure asked for by the scenario leaves the host
    // no settings object.
    if (HRESULT failed = w->environment->run->failure_of("ICoreWebView2::get_Settings"); FAILED(failed)) return failed;
    auto* settings = w->settings;
    // The host gets a reference of its own to release; the web view goes on pointing at the same
    // settings.
    add_ref(&settings->iface);
    *out = &settings->iface;
    return S_OK;
  };
  STANDIN_TEXT(WebView, ICoreWebView2, ICoreWebView2, get_Source, source)
  v.Navigate = [](ICoreWebView2* s, LPCWSTR uri) -> HRESULT {
    auto* w = self_of<WebView>(s);
    log_call("ICoreWebView2::Navigate", {{"uri", utf8(uri)}, {"closed", w->closed}});
    if (uri == nullptr) return E_INVALIDARG;
    // Counted only once the address is known not to be null, so a rejected call leaves the count
    // alone. Reload does not count at all.
    ++w->host_navigations;
    host_navigation(w, uri, false);
    return S_OK;
  };
  v.NavigateToString = [](ICoreWebView2* s, LPCWSTR html) -> HRESULT {
    auto* w = self_of<WebView>(s);
    log_call("ICoreWebView2::NavigateToString", {{"html", utf8(html)}});
    ++w->host_navigations;
    // The markup goes to the log only; the navigation that runs is one to about:blank.
    host_navigation(w, L"about:blank", false);
    return S_OK;
  };
  v.Reload = [](ICoreWebView2* s) -> HRESULT {
    auto* w = self_of<WebView>(s);
    log_call("ICoreWebView2::Reload", {{"source", utf8(w->source.c_str())}});
    // The true asks for the current history entry to be replaced, so a reload adds none.
    host_navigation(w, w->source, true);
    return S_OK;
  };
  v.Stop = [](ICoreWebView2*) -> HRESULT {
    log_call("ICoreWebView2::Stop");
    return S_OK;
  };
  v.get_CanGoBack = [](ICoreWebView2* s, BOOL* out) -> HRESULT {
    log_call("ICoreWebView2::get_CanGoBack");
    if (!out) return E_POINTER;
    *out = self_of<WebView>(s)->history_index > 0;
    return S_OK;
  };
  // Adding one to the index, rather than taking one from the size, keeps the test right for an
  // empty history: 0 + 1 < 0 is false, whereas an unsigned 0 - 1 would wrap round.
  v.get_CanGoForward = [](ICoreWebView2* s, BOOL* out) -> HRESULT {
    log_call("ICoreWebView2::get_CanGoForward");
    if (!out) return E_POINTER;
    auto* w = self_of<WebView>(s);
    *out = w->history_index + 1 < w->history.size();
    return S_OK;
  };
  STANDIN_TEXT(WebView, ICoreWebView2, ICoreWebView2, get_DocumentTitle, title)
}

// Every event the host may register for; each raises to its handlers.
void set_webview_events(ICoreWebView2Vtbl& v) {
  // The two frame events take the handler types of the top-level navigation events, which is why
  // they use the form that names the type.
  STANDIN_EVENT(WebView, ICoreWebView2, NavigationStarting)
  STANDIN_EVENT(WebView, ICoreWebView2, ContentLoading)
  STANDIN_EVENT(WebView, ICoreWebView2, SourceChanged)
  STANDIN_EVENT(WebView, ICoreWebView2, HistoryChanged)
  STANDIN_EVENT(WebView, ICoreWebView2, NavigationCompleted)
  STANDIN_EVENT_AS(WebView, ICoreWebView2, FrameNavigationStarting, ICoreWebView2NavigationStartingEventHandler)
  STANDIN_EVENT_AS(WebView, ICoreWebView2, FrameNavigationCompleted, ICoreWebView2NavigationCompletedEventHandler)
  STANDIN_EVENT(WebView, ICoreWebView2, ScriptDialogOpening)
  STANDIN_EVENT(WebView, ICoreWebView2, PermissionRequested)
  STANDIN_EVENT(WebView, ICoreWebView2, ProcessFailed)
  STANDIN_EVENT(WebView, ICoreWebView2, WebMessageReceived)
  STANDIN_EVENT(WebView, ICoreWebView2, NewWindowRequested)
  STANDIN_EVENT(WebView, ICoreWebView2, DocumentTitleChanged)
  STANDIN_EVENT(WebView, ICoreWebView2, ContainsFullScreenElementChanged)
  STANDIN_EVENT(WebView, ICoreWebView2, WebResourceRequested)
  STANDIN_EVENT(WebView, ICoreWebView2, WindowCloseRequested)
}

// Scripts and web messages.
void set_webview_scripts(ICoreWebView2Vtbl& v) {
  v.AddScriptToExecuteOnDocumentCreated = [](ICoreWebView2* s, LPCWSTR script,
                                             ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* h)
      -> HRESULT {
    auto* w = self_of<WebView>(s);
    const std::string text = utf8(script);
    log_call("ICoreWebView2::AddScriptToExecuteOnDocumentCreated",
             {{"length", text.size()}, {"first_line", text.substr(0, text.find('\n'))}});
    // Ids start at script-1, and a number is used up even when the scenario makes the registration
    // fail.
    const std::wstring id = L"script-" + std::to_wstring(++w->scripts);
    // A failure the scenario names arrives with the completion.
    const HRESULT result = w->environment->run->failure_of("ICoreWebView2::AddScriptToExecuteOnDocumentCreated");
    if (h) {
      // The handler must outlive this call, so it is held until the posted completion has run and
      // then released. A failed result comes with a null id.
      add_ref(h);
      post([h, id, result] {
        h->lpVtbl->Invoke(h, result, SUCCEEDED(result) ? id.c_str() : nullptr);
        h->lpVtbl->Release(h);
      });
    }
    return S_OK;
  };
  v.RemoveScriptToExecuteOnDocumentCreated = [](ICoreWebView2*, LPCWSTR id) -> HRESULT {
    log_call("ICoreWebView2::RemoveScriptToExecuteOnDocumentCreated", {{"id", utf8(id)}});
    return S_OK;
  };
  v.ExecuteScript = [](ICoreWebView2* s, LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* h) -> HRESULT {
    auto* w = self_of<WebView>(s);
    log_call("ICoreWebView2::ExecuteScript", {{"script", utf8(script)}, {"source", utf8(w->source.c_str())}});
    // A scenario may have the engine refuse scripts (as in a document
    // that runs none).
    const json& scenario = w->environment->run->scenario;
    if (scenario.contains("execute_script")) {
      // A refusal reaches the host through the handler with a null result, while the call itself
      // still succeeds. Returning here also keeps a refused script from navigating.
      const HRESULT refused = hresult_of(scenario["execute_script"]);
      if (h) {
        add_ref(h);
        post([h, refused] { h->lpVtbl->Invoke(h, refused, nullptr); h->lpVtbl->Release(h); });
      }
      return S_OK;
    }
    // The one script the engine plays: a document replacing itself.
    const std::wstring text = script ? script : L"";
    const std::wstring prefix = L"location.replace(\"";
    // The script must begin with the prefix and have a closing quote. For
    // location.replace("about:blank") the prefix is 18 characters and the quote is at 29, so the
    // target is the 11 characters between, taken as written with no unescaping.
    if (text.rfind(prefix, 0) == 0 && text.find(L'"', prefix.size()) != std::wstring::npos) {
      const std::wstring target = text.substr(prefix.size(), text.find(L'"', prefix.size()) - prefix.size());
      // Replaces the history entry, with -1 for no error and no user gesture. It is posted ahead
      // of the completion below.
      post([w, target] { navigate(w, target, true, -1, false, nullptr); });
    }
    if (h) {
      add_ref(h);
      // A script without a value has the JSON text null as its result, not a null pointer.
      post([h] { h->lpVtbl->Invoke(h, S_OK, L"null"); h->lpVtbl->Release(h); });
    }
    return S_OK;
  };
  v.PostWebMessageAsString = [](ICoreWebView2* s, LPCWSTR text) -> HRESULT {
    auto* w = self_of<WebView>(s);
    log_call("ICoreWebView2::PostWebMessageAsString", {{"text", utf8(text)}, {"source", utf8(w->source.c_str())}});
    return S_OK;
  };
  v.PostWebMessageAsJson = [](ICoreWebView2* s, LPCWSTR text) -> HRESULT {
    auto* w = self_of<WebView>(s);
    log_call("ICoreWebView2::PostWebMessageAsJson", {{"json", utf8(text)}, {"source", utf8(w->source.c_str())}});
    return S_OK;
  };
}

// The resource filters that route a document's request to the host, and the process.
void set_webview_resources(ICoreWebView2Vtbl& v) {
  v.AddWebResourceRequestedFilter = [](ICoreWebView2* s, LPCWSTR uri,
                                       COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) -> HRESULT {
    log_call("ICoreWebView2::AddWebResourceRequestedFilter", {{"uri", utf8(uri)}, {"context", context}});
    auto* w = self_of<WebView>(s);
    const HRESULT failed = w->environment->run->failure_of("ICoreWebView2::AddWebResourceRequestedFilter");
    if (FAILED(failed)) return failed;
    // Only the address pattern is kept; the context is logged and plays no part in the stored
    // filter.
    if (uri) w->filters.emplace_back(uri);
    return S_OK;
  };
  v.RemoveWebResourceRequestedFilter = [](ICoreWebView2* s, LPCWSTR uri,
                                          COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) -> HRESULT {
    log_call("ICoreWebView2::RemoveWebResourceRequestedFilter", {{"uri", utf8(uri)}, {"context", context}});
    // Removal goes by the exact text of the pattern, not by what it would match.
    if (uri) std::erase(self_of<WebView>(s)->filters, std::wstring(uri));
    return S_OK;
  };
  v.get_BrowserProcessId = [](ICoreWebView2*, UINT32* out) -> HRESULT {
    log_call("ICoreWebView2::get_BrowserProcessId");
    if (!out) return E_POINTER;
    *out = GetCurrentProcessId();
    return S_OK;
  };
}

// The web view as a runtime of today has it: ICoreWebView2_4 (and so _2, _3)
// too, whose first slots are ICoreWebView2's, and DownloadStarting.
HRESULT STDMETHODCALLTYPE webview_query(ICoreWebView2_4* self, REFIID riid, void** out) {
  if (out == nullptr) return E_POINTER;
  for (const GUID* iid : {&IID_IUnknown, &IID_ICoreWebView2, &IID_ICoreWebView2_2, &IID_ICoreWebView2_3,
                          &IID_ICoreWebView2_4}) {
    if (IsEqualGUID(riid, *iid)) {
      // One pointer serves all five interfaces, since each version only appends slots to the one
      // before. Handing it out counts as a new reference.
      ++self_of<Base<ICoreWebView2>>(self)->refs;
      *out = self;
      return S_OK;
    }
  }
  *out = nullptr;
  log_call("ICoreWebView2::QueryInterface", {{"iid", guid_text(riid)}, {"result", "E_NOINTERFACE"}});
  return E_NOINTERFACE;
}

const ICoreWebView2_4Vtbl& webview_vtable_4(const ICoreWebView2Vtbl& first) {
  // Built on the first call and then reused, so the table passed in matters only that first time.
  static const ICoreWebView2_4Vtbl vt = [&] {
    auto v = stub_vtable_ICoreWebView2_4();
    // Holds the copy below to exactly the ICoreWebView2 slots: a table of another size would leave
    // some unset or spill into those of ICoreWebView2_2.
    static_assert(sizeof(ICoreWebView2Vtbl) == kSlots_ICoreWebView2 * sizeof(void*));
    std::memcpy(static_cast<void*>(&v), &first, sizeof first);
    // Must follow the copy, which would otherwise overwrite it with the first table's own
    // QueryInterface.
    v.QueryInterface = webview_query;
    v.add_DownloadStarting = [](ICoreWebView2_4* s, ICoreWebView2DownloadStartingEventHandler* h,
                                EventRegistrationToken* t) -> HRESULT {
      return reinterpret_cast<WebView*>(s)->events.add("ICoreWebView2", "DownloadStarting", h, t);
    };
    v.remove_DownloadStarting = [](ICoreWebView2_4* s, EventRegistrationToken t) -> HRESULT {
      return reinterpret_cast<WebView*>(s)->events.remove("ICoreWebView2", "DownloadStarting", t);
    };
    return v;
  }();
  return vt;
}

}  // namespace

WebView* make_webview(Environment* environment, HWND parent) {
  static const ICoreWebView2Vtbl vt = [] {
    auto v = STANDIN_VTABLE(WebView, ICoreWebView2);
    set_webview_navigation(v);
    set_webview_events(v);
    set_webview_scripts(v);
    set_webview_resources(v);
    return v;
  }();
  auto* w = new WebView{};
  // The host sees an ICoreWebView2 pointer, but the table behind it is the longer one, which is
  // what lets webview_query return the same object as ICoreWebView2_4. The controller is still
  // null at this point.
  w->iface.lpVtbl = reinterpret_cast<const ICoreWebView2Vtbl*>(&webview_vtable_4(vt));
  w->environment = environment;
  w->parent = parent;
  return w;
}

}  // namespace standin
