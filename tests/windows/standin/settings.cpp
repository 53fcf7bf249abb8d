/*
 * Answers the host's settings object from a map of flags, one entry per property the host has set;
 * nothing here acts on the values.
 */
#include "webview.hpp"

namespace standin {

// Defines one property's getter and setter in a local table named v. Both use the property's name
// as the key, so STANDIN_FLAG(IsScriptEnabled) reads and writes flags["IsScriptEnabled"]. A
// property never set answers TRUE, and asking doesn't add an entry.
#define STANDIN_FLAG(Name)                                                                  \
  v.get_##Name = [](ICoreWebView2Settings* s, BOOL* out) -> HRESULT {                       \
    log_call("ICoreWebView2Settings::get_" #Name);                                          \
    if (!out) return E_POINTER;                                                             \
    auto& flags = self_of<Settings>(s)->flags;                                              \
    *out = flags.count(#Name) ? flags[#Name] : TRUE;                                        \
    return S_OK;                                                                            \
  };                                                                                        \
  v.put_##Name = [](ICoreWebView2Settings* s, BOOL value) -> HRESULT {                      \
    log_call("ICoreWebView2Settings::put_" #Name, {{"value", value != FALSE}});             \
    self_of<Settings>(s)->flags[#Name] = value;                                             \
    return S_OK;                                                                            \
  };

// The table is shared, but the flags belong to each object, so settings changed on one leave the
// others at TRUE.
Settings* make_settings() {
  static const ICoreWebView2SettingsVtbl vt = [] {
    auto v = STANDIN_VTABLE(Settings, ICoreWebView2Settings);
    STANDIN_FLAG(IsScriptEnabled)
    STANDIN_FLAG(IsWebMessageEnabled)
    STANDIN_FLAG(AreDefaultScriptDialogsEnabled)
    STANDIN_FLAG(IsStatusBarEnabled)
    STANDIN_FLAG(AreDevToolsEnabled)
    STANDIN_FLAG(AreDefaultContextMenusEnabled)
    STANDIN_FLAG(AreHostObjectsAllowed)
    STANDIN_FLAG(IsZoomControlEnabled)
    STANDIN_FLAG(IsBuiltInErrorPageEnabled)
    return v;
  }();
  auto* s = make_object<Settings>(vt);
  return s;
}
#undef STANDIN_FLAG

}  // namespace standin
