#include "win32/permissions.hpp"

#include "shell/permissions.hpp"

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

COREWEBVIEW2_PERMISSION_STATE permission_state(COREWEBVIEW2_PERMISSION_KIND kind, std::string_view uri,
                                               const Url* web_app) {
  if (web_app == nullptr) return COREWEBVIEW2_PERMISSION_STATE_DENY;
  Result<Url> requesting = parse_url(uri);
  if (!requesting.ok()) return COREWEBVIEW2_PERMISSION_STATE_DENY;
  return permission_rule(permission_of(kind), requesting->origin(), *web_app) == PermissionRule::ask
             ? COREWEBVIEW2_PERMISSION_STATE_DEFAULT
             : COREWEBVIEW2_PERMISSION_STATE_DENY;
}

}  // namespace shell::win32
