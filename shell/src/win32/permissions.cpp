#include "win32/permissions.hpp"

#include "shell/permissions.hpp"
#include "win32/text.hpp"
#include "win32/webview.hpp"

namespace shell::win32 {

unsigned permission_of(COREWEBVIEW2_PERMISSION_KIND kind) {
  switch (kind) {
    case COREWEBVIEW2_PERMISSION_KIND_MICROPHONE: return kMicrophone;
    case COREWEBVIEW2_PERMISSION_KIND_CAMERA: return kCamera;
    case COREWEBVIEW2_PERMISSION_KIND_GEOLOCATION: return kLocation;
    case COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS: return kNotifications;
    case COREWEBVIEW2_PERMISSION_KIND_CLIPBOARD_READ: return kClipboardRead;
    default: return kOtherPermission;  // sensors, and kinds added later
  }
}

COREWEBVIEW2_PERMISSION_STATE permission_state(COREWEBVIEW2_PERMISSION_KIND kind, std::string_view top_document,
                                               const Url* web_app) {
  if (web_app == nullptr) return COREWEBVIEW2_PERMISSION_STATE_DENY;
  return permission_rule(permission_of(kind), top_level_origin(top_document), *web_app) == PermissionRule::ask
             ? COREWEBVIEW2_PERMISSION_STATE_DEFAULT
             : COREWEBVIEW2_PERMISSION_STATE_DENY;
}

// The runtime's prompt stays for what the web application may be asked;
// the rest is denied without a question. Judged by the top-level document,
// the web view's Source: for a frame's request the runtime reports the
// frame's address, which is not what is judged.
Result<void> WebView::answer_permissions() {
  HRESULT hr =
      listen(&ICoreWebView2::add_PermissionRequested, &ICoreWebView2::remove_PermissionRequested,
             [this](ICoreWebView2PermissionRequestedEventArgs* args) {
               CoString top;
               COREWEBVIEW2_PERMISSION_KIND kind = COREWEBVIEW2_PERMISSION_KIND_UNKNOWN_PERMISSION;
               if (!webview_ || FAILED(webview_->get_Source(top.put())) || FAILED(args->get_PermissionKind(&kind))) {
                 args->put_State(COREWEBVIEW2_PERMISSION_STATE_DENY);
                 return;
               }
               const auto state = permission_state(kind, narrow(top.view()), web_app_ ? &*web_app_ : nullptr);
               if (state != COREWEBVIEW2_PERMISSION_STATE_DEFAULT) args->put_State(state);
             });
  return setup_step(hr, "permission requests could not be answered");
}

}  // namespace shell::win32
