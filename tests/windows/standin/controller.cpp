/*
 * Answers the host's controller calls from plain fields: a put logs its value and stores it, and
 * the matching get returns what was stored. No window is moved, resized or focused here; the log
 * and the fields are the whole effect. The vtable is filled in two passes, one for placement and
 * one for the rest. The parent window and the closed flag live in the web view, which
 * make_controller links to its controller in both directions.
 */
#include "host_windows.hpp"
#include "webview.hpp"

namespace standin {
namespace {

// Where the web view is in the host's window: shown or not, its bounds, zoom and parent.
void set_controller_place(ICoreWebView2ControllerVtbl& v) {
  STANDIN_ANSWER(Controller, ICoreWebView2Controller, ICoreWebView2Controller, get_IsVisible, BOOL, visible)
  STANDIN_STORE_FLAG(Controller, ICoreWebView2Controller, ICoreWebView2Controller, put_IsVisible, "visible", visible)
  STANDIN_ANSWER(Controller, ICoreWebView2Controller, ICoreWebView2Controller, get_Bounds, RECT, bounds)
  v.put_Bounds = [](ICoreWebView2Controller* s, RECT bounds) -> HRESULT {
    auto* c = self_of<Controller>(s);
    RECT client{};
    // Measured at the moment of the call, so the log shows the bounds beside the client area they
    // were meant for, even if the window is resized later.
    GetClientRect(c->webview->parent, &client);
    log_call("ICoreWebView2Controller::put_Bounds", {{"bounds", rect_json(bounds)}, {"client", rect_json(client)}});
    c->bounds = bounds;
    return S_OK;
  };
  STANDIN_ANSWER(Controller, ICoreWebView2Controller, ICoreWebView2Controller, get_ZoomFactor, double, zoom)
  STANDIN_STORE(Controller, ICoreWebView2Controller, ICoreWebView2Controller, put_ZoomFactor, double, "zoom", zoom)
  v.SetBoundsAndZoomFactor = [](ICoreWebView2Controller* s, RECT bounds, double zoom) -> HRESULT {
    log_call("ICoreWebView2Controller::SetBoundsAndZoomFactor", {{"bounds", rect_json(bounds)}, {"zoom", zoom}});
    self_of<Controller>(s)->bounds = bounds;
    self_of<Controller>(s)->zoom = zoom;
    return S_OK;
  };
  STANDIN_ANSWER(Controller, ICoreWebView2Controller, ICoreWebView2Controller, get_ParentWindow, HWND, webview->parent)
  v.put_ParentWindow = [](ICoreWebView2Controller* s, HWND parent) -> HRESULT {
    log_call("ICoreWebView2Controller::put_ParentWindow");
    // Stored in the web view, so get_ParentWindow, put_Bounds and Close use the new parent from
    // here on.
    self_of<Controller>(s)->webview->parent = parent;
    return S_OK;
  };
  v.NotifyParentWindowPositionChanged = [](ICoreWebView2Controller*) -> HRESULT {
    log_call("ICoreWebView2Controller::NotifyParentWindowPositionChanged");
    return S_OK;
  };
}

// Its events, focus, closing, and the web view it holds.
void set_controller_rest(ICoreWebView2ControllerVtbl& v) {
  // GotFocus and LostFocus share one handler interface and so must name it; for the others the
  // macro forms the handler's type from the event's name.
  STANDIN_EVENT(Controller, ICoreWebView2Controller, ZoomFactorChanged)
  STANDIN_EVENT(Controller, ICoreWebView2Controller, MoveFocusRequested)
  STANDIN_EVENT_AS(Controller, ICoreWebView2Controller, GotFocus, ICoreWebView2FocusChangedEventHandler)
  STANDIN_EVENT_AS(Controller, ICoreWebView2Controller, LostFocus, ICoreWebView2FocusChangedEventHandler)
  STANDIN_EVENT(Controller, ICoreWebView2Controller, AcceleratorKeyPressed)
  v.MoveFocus = [](ICoreWebView2Controller*, COREWEBVIEW2_MOVE_FOCUS_REASON reason) -> HRESULT {
    log_call("ICoreWebView2Controller::MoveFocus", {{"reason", reason}});
    return S_OK;
  };
  v.Close = [](ICoreWebView2Controller* s) -> HRESULT {
    auto* c = self_of<Controller>(s);
    // Built before the flag is set, so already_closed is false on the first Close and true on a
    // repeat.
    json details = {{"parent", window_json(c->webview->parent)}, {"already_closed", c->webview->closed}};
    log_call("ICoreWebView2Controller::Close", std::move(details));
    c->webview->closed = true;
    return S_OK;
  };
  STANDIN_HAND_OUT(Controller, ICoreWebView2Controller, ICoreWebView2Controller, get_CoreWebView2, ICoreWebView2,
                   webview)
}

}  // namespace

Controller* make_controller(WebView* w) {
  // Static because each controller keeps a pointer to this table, not a copy.
  static const ICoreWebView2ControllerVtbl vt = [] {
    auto v = STANDIN_VTABLE(Controller, ICoreWebView2Controller);
    set_controller_place(v);
    set_controller_rest(v);
    return v;
  }();
  auto* c = make_object<Controller>(vt);
  c->webview = w;
  w->controller = c;
  return c;
}

}  // namespace standin
