/*
 * Makes the environment object and, through its slots, the controllers, webviews and responses the
 * host asks it for. The vtable is built once, on the first call, so its slots capture nothing and
 * reach their state through the object's `run` and `attempt`. Creating a controller is answered in
 * two stages: the call logs and returns, and posted work then makes the webview and controller and
 * invokes the host's handler.
 */
#include "event_args.hpp"
#include "host_windows.hpp"
#include "queue.hpp"
#include "webview.hpp"

namespace standin {

Environment* make_environment(Run& run, int attempt) {
  static const ICoreWebView2EnvironmentVtbl vt = [] {
    auto v = STANDIN_VTABLE(Environment, ICoreWebView2Environment);
    v.CreateCoreWebView2Controller = [](ICoreWebView2Environment* s, HWND parent,
                                        ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* h) -> HRESULT {
      auto* e = self_of<Environment>(s);
      Run& run = *e->run;
      const int attempt = run.controller_attempts++;
      // The attempt number counts over the whole run, not per environment. The result is chosen
      // before posting, so the logged answer is the one the handler gets later.
      const HRESULT result = run.nth_result("controller", attempt);
      log_call("ICoreWebView2Environment::CreateCoreWebView2Controller",
               {{"attempt", attempt}, {"environment_attempt", e->attempt}, {"parent", window_json(parent)},
                {"answer", hex(result)}});
      if (h == nullptr) return E_POINTER;
      // This reference keeps the handler alive until the posted work has invoked it; both outcomes
      // end in the matching Release.
      add_ref(h);
      post([&run, e, parent, h, result] {
        if (FAILED(result)) {
          h->lpVtbl->Invoke(h, result, nullptr);
        } else {
          auto* w = make_webview(e, parent);
          auto* c = make_controller(w);
          // While a deferral is open the current webview stays as it is; the new one is still
          // listed in `webviews`.
          if (run.open_deferrals == 0) run.current = w;
          run.webviews.push_back(w);
          h->lpVtbl->Invoke(h, S_OK, &c->iface);
          c->iface.lpVtbl->Release(&c->iface);  // the host holds its own reference now
        }
        h->lpVtbl->Release(h);
      });
      return S_OK;
    };
    v.CreateWebResourceResponse = [](ICoreWebView2Environment*, IStream* content, int status, LPCWSTR reason,
                                     LPCWSTR headers, ICoreWebView2WebResourceResponse** out) -> HRESULT {
      log_call("ICoreWebView2Environment::CreateWebResourceResponse",
               {{"status", status}, {"reason", utf8(reason)}, {"headers", utf8(headers)}});
      // Checked first, so no response is made with nowhere to put it.
      if (!out) return E_POINTER;
      *out = &make_response(content, status, reason, headers)->iface;
      return S_OK;
    };
    v.get_BrowserVersionString = [](ICoreWebView2Environment*, LPWSTR* out) -> HRESULT {
      log_call("ICoreWebView2Environment::get_BrowserVersionString");
      return co_string(L"120.0.2210.91", out);
    };
    STANDIN_EVENT(Environment, ICoreWebView2Environment, NewBrowserVersionAvailable)
    return v;
  }();
  auto* e = make_object<Environment>(vt);
  e->run = &run;
  e->attempt = attempt;
  return e;
}

}  // namespace standin
