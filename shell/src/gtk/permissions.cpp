// Permission requests: the web application's origin is asked, in a native
// question naming the origin and what it asks, for notifications, the
// microphone, the camera, reading the clipboard and the location; the answer
// holds until the process ends. Everything else is denied without asking.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "behaviours.hpp"
#include "web_app/permissions.hpp"
#include "view.hpp"

namespace shell::gtk {

struct Permissions {
  GtkWindow* window = nullptr;
};

namespace {

unsigned what_it_asks(WebKitPermissionRequest* request) {
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return kNotifications;
  if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) return kLocation;
  if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) return kClipboardRead;
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    if (webkit_user_media_permission_is_for_display_device(media)) return kOtherPermission;
    unsigned asks = 0;
    if (webkit_user_media_permission_is_for_audio_device(media)) asks |= kMicrophone;
    if (webkit_user_media_permission_is_for_video_device(media)) asks |= kCamera;
    return asks != 0 ? asks : unsigned{kOtherPermission};
  }
  return kOtherPermission;
}

// A button's label with its first letter as the mnemonic (Alt+A, Alt+D).
std::string mnemonic(std::string_view label) { return "_" + std::string(label); }

void answer(WebKitPermissionRequest* request, bool allow) {
  if (allow) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
}

gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer data) {
  auto& self = *static_cast<Permissions*>(data);
  const Facts& facts = view_of(view).facts;
  unsigned asks = what_it_asks(request);
  // Judged by the top-level document's origin; a frame asks with its page's
  // standing, within what the page delegates to it (which the engine keeps).
  const char* uri = webkit_web_view_get_uri(view);
  const std::string origin = top_level_origin(uri != nullptr ? uri : "");
  const Url* web_app = facts.web_app ? &*facts.web_app : nullptr;
  if (permission_rule(asks, origin, web_app) == PermissionRule::deny) {
    webkit_permission_request_deny(request);
    return TRUE;
  }
  auto key = std::make_pair(origin, asks);
  if (std::optional<bool> known = PermissionAnswers::of_this_run().known(origin, asks)) {
    answer(request, *known);
    return TRUE;
  }
  GtkWidget* dialog = gtk_message_dialog_new(self.window, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                             GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s",
                                             permission_question(asks, origin).c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), std::string(kPermissionQuestionTitle).c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s",
                                           permission_question_detail(facts.product_name).c_str());
  gtk_dialog_add_buttons(GTK_DIALOG(dialog), mnemonic(kPermissionDenyLabel).c_str(), GTK_RESPONSE_REJECT,
                         mnemonic(kPermissionAllowLabel).c_str(), GTK_RESPONSE_ACCEPT, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_REJECT);
  struct Pending {
    WebKitPermissionRequest* request;
    std::pair<std::string, unsigned> key;
  };
  auto* pending = new Pending{WEBKIT_PERMISSION_REQUEST(g_object_ref(request)), key};
  g_signal_connect_data(
      dialog, "response",
      G_CALLBACK(+[](GtkDialog* dialog, gint response, gpointer data) {
        auto* pending = static_cast<Pending*>(data);
        // Closing the question gives no answer.
        std::optional<bool> given;
        if (response == GTK_RESPONSE_ACCEPT || response == GTK_RESPONSE_REJECT) given = response == GTK_RESPONSE_ACCEPT;
        answer(pending->request,
               PermissionAnswers::of_this_run().settle(pending->key.first, pending->key.second, given));
        g_object_unref(pending->request);
        pending->request = nullptr;
        gtk_widget_destroy(GTK_WIDGET(dialog));
      }),
      pending,
      +[](gpointer data, GClosure*) {
        auto* pending = static_cast<Pending*>(data);
        if (pending->request != nullptr) {
          webkit_permission_request_deny(pending->request);
          g_object_unref(pending->request);
        }
        delete pending;
      },
      GConnectFlags(0));
  gtk_widget_show(dialog);
  return TRUE;
}

}  // namespace

void handle_permissions(GtkWindow* window, WebKitWebView* view) {
  Permissions* self = &view_of(view).permissions.make(window);
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), self);
  // Media capture is off in the engine unless asked for.
  webkit_settings_set_enable_media_stream(webkit_web_view_get_settings(view), TRUE);
}

}  // namespace shell::gtk
