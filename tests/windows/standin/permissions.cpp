// Permission requests as a runtime of today raises them, and the step that
// makes one.
#include "event_args.hpp"
#include "steps.hpp"

namespace standin {
namespace {

// The request's arguments as a runtime of today has them: the third version,
// whose SavesInProfile starts TRUE (the answer the host sets is kept in the
// profile unless the host says otherwise).
struct PermissionArgs : Base<ICoreWebView2PermissionRequestedEventArgs3> {
  std::wstring uri;
  // Holds the number as the step gave it, which may lie outside the named kinds.
  COREWEBVIEW2_PERMISSION_KIND kind = 0;
  BOOL user_initiated = TRUE;
  COREWEBVIEW2_PERMISSION_STATE state = 0;  // DEFAULT: the runtime's own behaviour
  // Separate from state: the host may set either without the other, and permission_result reports
  // the state alone.
  BOOL handled = FALSE;
  BOOL saves_in_profile = TRUE;
  // Null until the host takes a deferral; step_permission reads that as an answer given at once.
  Deferral* deferral = nullptr;
  // Empty unless step_permission finds the deferral still open after the raise; it then holds the
  // logging of the result.
  std::function<void()> on_deferral_complete;
};

using PermissionArgsVtbl = ICoreWebView2PermissionRequestedEventArgs3Vtbl;
using PermissionArgsI = ICoreWebView2PermissionRequestedEventArgs3;

// Every version of the arguments is the same object.
HRESULT STDMETHODCALLTYPE permission_args_query(PermissionArgsI* self, REFIID riid, void** out) {
  if (out == nullptr) return E_POINTER;
  for (const GUID* iid : {&IID_IUnknown, &IID_ICoreWebView2PermissionRequestedEventArgs,
                          &IID_ICoreWebView2PermissionRequestedEventArgs2,
                          &IID_ICoreWebView2PermissionRequestedEventArgs3}) {
    if (IsEqualGUID(riid, *iid)) {
      // The reference belongs to the caller, who must release it, whichever of the four interfaces
      // was asked for.
      ++self_of<PermissionArgs>(self)->refs;
      *out = self;
      return S_OK;
    }
  }
  *out = nullptr;
  // Only refusals are logged, with the interface asked for, so a host that needs something newer
  // shows up in the log.
  log_call("ICoreWebView2PermissionRequestedEventArgs::QueryInterface",
           {{"iid", guid_text(riid)}, {"result", "E_NOINTERFACE"}});
  return E_NOINTERFACE;
}

// Adds the slots of the later versions and the deferral to the caller's table. It has to run
// before that table is returned, as it is const from then on.
void set_permission_flags(PermissionArgsVtbl& v){
    STANDIN_ANSWER_UNLOGGED(PermissionArgs, PermissionArgsI, get_Handled, BOOL, handled)
        STANDIN_STORE_FLAG(PermissionArgs, PermissionArgsI, ICoreWebView2PermissionRequestedEventArgs2, put_Handled,
                           "handled", handled)
            STANDIN_ANSWER_UNLOGGED(PermissionArgs, PermissionArgsI, get_SavesInProfile, BOOL, saves_in_profile)
                STANDIN_STORE_FLAG(PermissionArgs, PermissionArgsI, ICoreWebView2PermissionRequestedEventArgs3,
                                   put_SavesInProfile, "saves", saves_in_profile)
                    STANDIN_DEFERRAL(PermissionArgs, PermissionArgsI, ICoreWebView2PermissionRequestedEventArgs)}

PermissionArgs* make_permission_args() {
  static const PermissionArgsVtbl vt = [] {
    auto v = STANDIN_VTABLE(PermissionArgs, ICoreWebView2PermissionRequestedEventArgs3);
    // Set on the shared table, since the answer is the same for every permission request: all
    // three versions are present, whatever the step says.
    v.QueryInterface = permission_args_query;
    STANDIN_TEXT(PermissionArgs, PermissionArgsI, ICoreWebView2PermissionRequestedEventArgs, get_Uri, uri)
    STANDIN_ANSWER(PermissionArgs, PermissionArgsI, ICoreWebView2PermissionRequestedEventArgs, get_PermissionKind,
                   COREWEBVIEW2_PERMISSION_KIND, kind)
    STANDIN_ANSWER(PermissionArgs, PermissionArgsI, ICoreWebView2PermissionRequestedEventArgs, get_IsUserInitiated,
                   BOOL, user_initiated)
    STANDIN_ANSWER(PermissionArgs, PermissionArgsI, ICoreWebView2PermissionRequestedEventArgs, get_State,
                   COREWEBVIEW2_PERMISSION_STATE, state)
    v.put_State = [](PermissionArgsI* s, COREWEBVIEW2_PERMISSION_STATE state) -> HRESULT {
      // Logged ahead of the range check, so a refused value is seen in the log too.
      log_call("ICoreWebView2PermissionRequestedEventArgs::put_State", {{"state", state}});
      // The range matches the three names in step_permission's states. A value such as 3 or -1 is
      // refused and the earlier state stays.
      if (state < 0 || state > 2) return E_INVALIDARG;
      self_of<PermissionArgs>(s)->state = state;
      return S_OK;
    };
    set_permission_flags(v);
    return v;
  }();
  auto* a = make_object<PermissionArgs>(vt);
  return a;
}

}  // namespace

void step_permission(const Step& step) {
  // The names a scenario may use, with the values of COREWEBVIEW2_PERMISSION_KIND; a new kind
  // needs its name here only if scenarios are to call it by name.
  static const std::map<std::string, int> kinds = {
      {"unknown", 0},       {"microphone", 1},     {"camera", 2}, {"geolocation", 3}, {"notifications", 4},
      {"other_sensors", 5}, {"clipboard_read", 6}, {"multiple_automatic_downloads", 7}, {"file_read_write", 8},
      {"autoplay", 9},      {"local_fonts", 10},   {"midi_system_exclusive_messages", 11},
      {"window_management", 12}};
  WebView* w = step.view;
  // Kept as JSON because a step may give a name or a number.
  const json kind = step.fields.value("kind", json("unknown"));
  auto* args = make_permission_args();
  args->uri = wide(step.fields.value("uri", ""));
  // "camera" becomes 2, while a number passes through unchecked, so a scenario can raise a kind
  // the table doesn't list. A name missing from the table makes at throw.
  args->kind = kind.is_number_integer() ? kind.get<int>() : kinds.at(kind.get<std::string>());
  args->user_initiated = step.fields.value("user_initiated", true);
  // The fields above must be filled in first, because handlers read them during this call.
  int handlers = w->events.raise<ICoreWebView2PermissionRequestedEventHandler>(
      "PermissionRequested", &w->iface, reinterpret_cast<ICoreWebView2PermissionRequestedEventArgs*>(&args->iface));
  // The runtime reads the answer when the handler returns, or when the
  // deferral it took is completed.
  const auto result = [args, handlers, uri = step.fields.value("uri", "")] {
    static const char* states[] = {"default", "allow", "deny"};
    log_event("permission_result",
              {{"uri", uri},
               {"kind", args->kind},
               {"handlers", handlers},
               {"deferred", args->deferral != nullptr},
               {"saves_in_profile", args->saves_in_profile != FALSE},
               {"state", args->state >= 0 && args->state <= 2 ? states[args->state] : "invalid"}});
  };
  // A deferral may have been completed inside the handler. Its completion is then already past and
  // would not run a callback stored now, so the result is logged directly.
  if (args->deferral && !args->deferral->completed) {
    args->on_deferral_complete = result;
  } else {
    result();
  }
  // The scenario doesn't wait for an open deferral, so permission_result may be logged after
  // events of later steps.
  step.next();
}

}  // namespace standin
