/*
 * Plays a page's request for a new window, and its request to close its own, against the host's
 * event handlers, and logs what came of each. Arguments built from the step's JSON are raised to
 * the handlers, which write their answer (a web view, the handled flag, a deferral) into that same
 * object. The steps then read the answer back from it, either once the raise returns or in the
 * callback that a deferral's completion runs. The Run's count of open deferrals goes up when a
 * request's deferral is made and down when it completes.
 */
#include "new_windows.hpp"

#include "downloads.hpp"
#include "host_windows.hpp"
#include "probe.hpp"
#include "steps.hpp"

namespace standin {
namespace {

// A step's "features": {"left", "top", "width", "height"} (any of them, in
// pairs, as the runtime reports them), "popup" (the bars' one bit; true when
// any is given).
Features* make_features(const json& step) {
  // The table is built on the first call and shared by later objects, so its functions hold no
  // data of their own and reach the object through self_of.
  static const ICoreWebView2WindowFeaturesVtbl vt = [] {
    auto v = STANDIN_VTABLE(Features, ICoreWebView2WindowFeatures);
    STANDIN_ANSWER(Features, ICoreWebView2WindowFeatures, ICoreWebView2WindowFeatures, get_HasPosition, BOOL,
                   has_position)
    STANDIN_ANSWER(Features, ICoreWebView2WindowFeatures, ICoreWebView2WindowFeatures, get_HasSize, BOOL, has_size)
    STANDIN_ANSWER(Features, ICoreWebView2WindowFeatures, ICoreWebView2WindowFeatures, get_Left, UINT32, left)
    STANDIN_ANSWER(Features, ICoreWebView2WindowFeatures, ICoreWebView2WindowFeatures, get_Top, UINT32, top)
    STANDIN_ANSWER(Features, ICoreWebView2WindowFeatures, ICoreWebView2WindowFeatures, get_Width, UINT32, width)
    STANDIN_ANSWER(Features, ICoreWebView2WindowFeatures, ICoreWebView2WindowFeatures, get_Height, UINT32, height)
    // All four bars false for a popup, true otherwise (runtime 98 and later).
    v.get_ShouldDisplayMenuBar = v.get_ShouldDisplayStatus = v.get_ShouldDisplayToolbar =
        v.get_ShouldDisplayScrollBars = [](ICoreWebView2WindowFeatures* s, BOOL* out) -> HRESULT {
      log_call("ICoreWebView2WindowFeatures::get_ShouldDisplay*");
      if (!out) return E_POINTER;
      *out = !self_of<Features>(s)->popup;
      return S_OK;
    };
    return v;
  }();
  auto* f = make_object<Features>(vt);
  const json features = step.value("features", json::object());
  // A position or a size counts only when both of its halves are given: left 10, top 20 and width
  // 300 make has_position true and has_size false, though the width field still holds 300.
  f->has_position = features.contains("left") && features.contains("top");
  f->has_size = features.contains("width") && features.contains("height");
  f->left = features.value("left", 0u);
  f->top = features.value("top", 0u);
  f->width = features.value("width", 0u);
  f->height = features.value("height", 0u);
  // Any feature given without "popup" makes the request a popup, so the bars answer FALSE; an
  // empty or absent object leaves them TRUE. An explicit "popup": false wins over a given size or
  // position.
  f->popup = features.value("popup", !features.empty());
  return f;
}

FrameInfo* make_frame_info(const std::wstring& source) {
  static const ICoreWebView2FrameInfoVtbl vt = [] {
    auto v = STANDIN_VTABLE(FrameInfo, ICoreWebView2FrameInfo);
    STANDIN_TEXT(FrameInfo, ICoreWebView2FrameInfo, ICoreWebView2FrameInfo, get_Name, name)
    STANDIN_TEXT(FrameInfo, ICoreWebView2FrameInfo, ICoreWebView2FrameInfo, get_Source, source)
    return v;
  }();
  auto* f = make_object<FrameInfo>(vt);
  // Only the address comes from the step; the frame's name stays empty.
  f->source = source;
  return f;
}

using NewWindowArgsI = ICoreWebView2NewWindowRequestedEventArgs3;

// Works on the table while make_new_window_args is still building it, since the finished one is
// const.
void set_new_window_answers(ICoreWebView2NewWindowRequestedEventArgs3Vtbl& v) {
  STANDIN_TEXT(NewWindowArgs, NewWindowArgsI, ICoreWebView2NewWindowRequestedEventArgs, get_Uri, uri)
  v.put_NewWindow = [](NewWindowArgsI* s, ICoreWebView2* w) -> HRESULT {
    auto* a = self_of<NewWindowArgs>(s);
    log_call("ICoreWebView2NewWindowRequestedEventArgs::put_NewWindow",
             {{"null", w == nullptr}, {"again", a->new_window != nullptr}});
    // A first call with null stores nothing, so a later call with a web view is still accepted; it
    // is a stored web view that makes the next call fail.
    if (a->new_window != nullptr) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);  // once only
    a->new_window = w;
    // The pointer is kept past this call and may be read as late as the deferral's completion, so
    // the arguments take a reference of their own.
    if (w) add_ref(w);
    return S_OK;
  };
  v.get_NewWindow = [](NewWindowArgsI* s, ICoreWebView2** out) -> HRESULT {
    log_call("ICoreWebView2NewWindowRequestedEventArgs::get_NewWindow");
    if (!out) return E_POINTER;
    *out = self_of<NewWindowArgs>(s)->new_window;
    // The caller gets its own reference to release. With no web view set the answer is null, and
    // still S_OK.
    if (*out) add_ref(*out);
    return S_OK;
  };
  STANDIN_STORE_FLAG(NewWindowArgs, NewWindowArgsI, ICoreWebView2NewWindowRequestedEventArgs, put_Handled, "handled",
                     handled)
  STANDIN_ANSWER(NewWindowArgs, NewWindowArgsI, ICoreWebView2NewWindowRequestedEventArgs, get_Handled, BOOL, handled)
  STANDIN_ANSWER(NewWindowArgs, NewWindowArgsI, ICoreWebView2NewWindowRequestedEventArgs, get_IsUserInitiated, BOOL,
                 user_initiated)
}

void set_new_window_extras(ICoreWebView2NewWindowRequestedEventArgs3Vtbl& v) {
  v.GetDeferral = [](NewWindowArgsI* s, ICoreWebView2Deferral** out) -> HRESULT {
    auto* a = self_of<NewWindowArgs>(s);
    log_call("ICoreWebView2NewWindowRequestedEventArgs::GetDeferral", {{"uri", utf8(a->uri.c_str())}});
    if (!out) return E_POINTER;
    // One deferral serves the whole request: a second call gets the same object with another
    // reference, so open_deferrals rises by one per request however often the host asks.
    if (a->deferral == nullptr) {
      ++a->run->open_deferrals;
      a->deferral = make_deferral([a] {
        // The count drops before then runs, so that what then starts no longer falls within this
        // request's open deferral.
        --a->run->open_deferrals;
        log_event("new_window_deferral_completed",
                  {{"uri", utf8(a->uri.c_str())}, {"new_window", a->new_window != nullptr}, {"handled", a->handled != FALSE}});
        if (a->then) a->then();
      });
    }
    add_ref(&a->deferral->iface);
    *out = &a->deferral->iface;
    return S_OK;
  };
  STANDIN_HAND_OUT(NewWindowArgs, NewWindowArgsI, ICoreWebView2NewWindowRequestedEventArgs, get_WindowFeatures,
                   ICoreWebView2WindowFeatures, features)
  STANDIN_TEXT(NewWindowArgs, NewWindowArgsI, ICoreWebView2NewWindowRequestedEventArgs2, get_Name, name)
  v.get_OriginalSourceFrameInfo = [](NewWindowArgsI* s, ICoreWebView2FrameInfo** out) -> HRESULT {
    log_call("ICoreWebView2NewWindowRequestedEventArgs3::get_OriginalSourceFrameInfo");
    if (!out) return E_POINTER;
    // Without a source frame the answer is null and E_NOINTERFACE, in line with QueryInterface,
    // which refuses the later versions in that case.
    auto* f = self_of<NewWindowArgs>(s)->source_frame;
    if (f) add_ref(&f->iface);
    *out = f ? &f->iface : nullptr;
    return f ? S_OK : E_NOINTERFACE;
  };
}

}  // namespace

NewWindowArgs* make_new_window_args(Run& run, const json& step) {
  static const ICoreWebView2NewWindowRequestedEventArgs3Vtbl vt = [] {
    auto v = vtable_of<NewWindowArgs, NewWindowArgsI>(stub_vtable_ICoreWebView2NewWindowRequestedEventArgs3,
                                                      IID_ICoreWebView2NewWindowRequestedEventArgs,
                                                      "ICoreWebView2NewWindowRequestedEventArgs");
    // The answer depends on the object, not on the table alone: with a source_frame versions 2 and
    // 3 are granted, without one just IUnknown and the first version. A grant adds a reference for
    // the caller to release; a refusal clears out and is logged.
    v.QueryInterface = [](NewWindowArgsI* s, REFIID riid, void** out) -> HRESULT {
      if (out == nullptr) return E_POINTER;
      const bool later = IsEqualGUID(riid, IID_ICoreWebView2NewWindowRequestedEventArgs2) ||
                         IsEqualGUID(riid, IID_ICoreWebView2NewWindowRequestedEventArgs3);
      auto* a = self_of<NewWindowArgs>(s);
      if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_ICoreWebView2NewWindowRequestedEventArgs) ||
          (later && a->source_frame)) {
        ++a->refs;
        *out = s;
        return S_OK;
      }
      *out = nullptr;
      log_call("ICoreWebView2NewWindowRequestedEventArgs::QueryInterface",
               {{"iid", guid_text(riid)}, {"result", "E_NOINTERFACE"}});
      return E_NOINTERFACE;
    };
    set_new_window_answers(v);
    set_new_window_extras(v);
    return v;
  }();
  auto* a = make_object<NewWindowArgs>(vt);
  // Kept by address: the run must outlive the arguments, since a deferral changes its count when
  // it is made and again when it completes.
  a->run = &run;
  a->uri = wide(step.value("uri", ""));
  a->name = wide(step.value("name", ""));
  a->user_initiated = step.value("user_initiated", true);
  a->features = make_features(step);
  if (step.contains("source_frame")) a->source_frame = make_frame_info(wide(step["source_frame"].get<std::string>()));
  return a;
}

// A page's request for a new window, and what came of it once the shell let
// it go on (at once, or when it completed the request's deferral). A web
// view the shell supplied is the page's new window: the runtime navigates it
// to the request's address, and its page keeps the requesting one as its
// opener; the scenario goes on acting on the opener.
void step_new_window(const Step& s) {
  WebView* opener = s.view;
  // A copy, because finish may run from a deferral's completion after this function has returned;
  // finish holds the Step by value for the same reason.
  const json step = s.fields;
  auto* args = make_new_window_args(s.run, step);
  const int handlers =
      opener->events.raise<ICoreWebView2NewWindowRequestedEventHandler>("NewWindowRequested", &opener->iface, args->first());
  auto finish = [s, opener, args, handlers, step] {
    auto* supplied = args->new_window ? self_of<WebView>(args->new_window) : nullptr;
    // runtime_popup is true when the shell neither supplied a web view nor set handled, which
    // leaves the window to the runtime. It is only reported: no window is opened here for it.
    json result = {{"uri", step.value("uri", "")},
                   {"handlers", handlers},
                   {"handled", args->handled != FALSE},
                   {"new_window", supplied != nullptr},
                   {"deferred", args->deferral != nullptr},
                   {"runtime_popup", args->handled == FALSE && supplied == nullptr}};
    // Set ahead of the branches, so the next step finds the opener current whichever way this one
    // ends.
    s.run.current = opener;
    if (supplied == nullptr) {
      log_event("new_window_result", result);
      return s.next();
    }
    supplied->opener = opener;
    s.run.popup = supplied;
    // These are taken before the download or navigation below begins, so navigated_before and
    // scripts_before tell what the shell had done to the web view by itself.
    result["same_environment"] = supplied->environment == opener->environment;
    result["navigated_before"] = supplied->host_navigations > 0 || !supplied->history.empty();
    result["scripts_before"] = supplied->scripts;
    result["window"] = window_json(supplied->parent);
    result["opener_window"] = window_json(opener->parent);
    result["bounds"] = supplied->controller ? rect_json(supplied->controller->bounds) : json();
    log_event("new_window_result", result);
    if (step.contains("download")) {
      // The address is a download's: the engine's navigation there becomes
      // that download, and no document of its own ever commits in the window.
      json download_step = step.at("download");
      // The request's address replaces any "uri" the step's download carries, so the two can't
      // differ. The scenario goes on without waiting for the download here.
      download_step["uri"] = utf8(args->uri.c_str());
      start_download(s.run, supplied, download_step);
      return s.next();
    }
    // The next step is handed to navigate as its continuation, so it must not be started here as
    // well.
    navigate(supplied, args->uri, false, -1, false, s.then_next());
  };
  // With no deferral taken, the handlers' answers are final once the raise has returned.
  if (args->deferral == nullptr) return finish();
  args->then = finish;
}

// A page's click handler calling window.open in a loop: the runtime marks
// the first request user-initiated (opening a window uses up the click),
// the rest not, and raises them one after another. Meanwhile another thread
// asks the window for an answer.
void step_new_window_burst(const Step& step) {
  WebView* w = step.view;
  const int count = step.fields.value("count", 1000);
  const std::string prefix = step.fields.value("uri_prefix", "https://example.com/burst/");
  // The question goes out before the loop, so it is pending while this thread is busy raising
  // events.
  start_probe(step.run, w->parent);
  int handled = 0;
  for (int i = 0; i < count; ++i) {
    // A count of 3 gives addresses ending in 0, 1 and 2, with only the first user-initiated. No
    // source_frame is passed, so these arguments answer only their first version.
    auto* args = make_new_window_args(step.run, {{"uri", prefix + std::to_string(i)}, {"user_initiated", i == 0}});
    // A web view the shell supplies is navigated by the runtime.
    args->then = [args] {
      if (args->new_window) navigate(self_of<WebView>(args->new_window), args->uri, false, -1, false, nullptr);
    };
    // By now then is set, so a handler that completes its deferral before returning still gets its
    // web view navigated.
    w->events.raise<ICoreWebView2NewWindowRequestedEventHandler>("NewWindowRequested", &w->iface, args->first());
    // Counts requests marked handled with no web view supplied, as they stand when the raise
    // returns; an answer given later through a deferral doesn't add to it.
    handled += args->handled != FALSE && args->new_window == nullptr;
  }
  log_event("burst", {{"count", count},
                      {"handled", handled},
                      {"children", children_json(w->parent)},
                      {"bounds", w->controller ? rect_json(w->controller->bounds) : json()}});
  // Moving on to the next step is left to the probe, so there is no call to next here.
  wait_for_probe(step);
}

// The page's window.close(): the event carries no arguments.
void step_window_close(const Step& step) {
  WebView* w = step.view;
  // Logged before the raise, while the window is still as the page left it: a handler may well
  // close it.
  log_event("window_close", {{"window", window_json(w->parent)}});
  const int handlers = w->events.raise<ICoreWebView2WindowCloseRequestedEventHandler>(
      "WindowCloseRequested", &w->iface, static_cast<IUnknown*>(nullptr));
  // Zero handlers is a valid outcome, logged like any other, and the scenario goes on.
  log_event("window_close_raised", {{"handlers", handlers}});
  step.next();
}

}  // namespace standin
