// The offline page: when a top-level load of the web application fails at
// the network level, the window shows the shell's own page in its place (the
// engine's error-page mechanism, so the window's history keeps one entry),
// which counts down and tries again on a growing interval. F5 and Ctrl+R
// (keys.cpp) reload the web application, or try again at once. A top-level
// load of any other origin whose secure connection fails its checks shows
// the shell's certificate page the same way.
#include <gdk/gdkkeysyms.h>

#include <string>
#include <utility>

#include "decisions.hpp"
#include "behaviours.hpp"
#include "web_app/certificate_page.hpp"
#include "web_app/new_windows.hpp"
#include "web_app/offline_page.hpp"
#include "serving/pages.hpp"
#include "view.hpp"

namespace shell::gtk {

struct Offline {
  const Client* client = nullptr;
  OfflineRetries retries;     // offline pages shown since the web application last answered
  bool showing = false;       // the committed document is the offline page
  std::string failed_uri;     // the address it tries again
  bool redirected_off_web = false;  // the load under way was redirected to an address not on the web, and stopped
};

namespace {

LoadFailure classify(const GError* error) {
  if (error->domain == G_IO_ERROR) {
    switch (error->code) {
      case G_IO_ERROR_CONNECTION_REFUSED:
        return LoadFailure::refused;
      case G_IO_ERROR_CONNECTION_CLOSED:
      case G_IO_ERROR_NOT_CONNECTED:
        return LoadFailure::reset;
      case G_IO_ERROR_TIMED_OUT:
        return LoadFailure::timed_out;
      case G_IO_ERROR_HOST_UNREACHABLE:
      case G_IO_ERROR_NETWORK_UNREACHABLE:
      case G_IO_ERROR_PROXY_FAILED:
        return LoadFailure::unreachable;
      case G_IO_ERROR_HOST_NOT_FOUND:
        return LoadFailure::name_not_resolved;
      case G_IO_ERROR_CANCELLED:
        return LoadFailure::cancelled;
      default:
        return LoadFailure::other;
    }
  }
  if (error->domain == G_RESOLVER_ERROR) return LoadFailure::name_not_resolved;
  if (error->domain == G_TLS_ERROR) return LoadFailure::tls;
  if (error->domain == WEBKIT_POLICY_ERROR) return LoadFailure::interrupted;
  if (error->domain == WEBKIT_NETWORK_ERROR) {
    // The engine reports some transport failures under its own domain.
    if (error->code == WEBKIT_NETWORK_ERROR_CANCELLED) return LoadFailure::cancelled;
    if (error->code == WEBKIT_NETWORK_ERROR_TRANSPORT) return LoadFailure::reset;
  }
  return LoadFailure::other;
}

Offline& state(WebKitWebView* view) { return *view_of(view).offline; }

void show_offline_page(WebKitWebView* view, Offline& offline, const char* failed_uri) {
  offline.failed_uri = failed_uri;
  std::string base = offline.retries.next_page(offline.client->assets, failed_uri, offline.client->product_name);
  std::string page(*shell_page(kOfflinePage));
  // Called from load-failed, the engine keeps the failed address as the
  // history entry and shows this content for it.
  webkit_web_view_load_alternate_html(view, page.c_str(), failed_uri, base.c_str());
}

// The engine's findings about a certificate, in the core's words.
unsigned certificate_problems(GTlsCertificateFlags flags) {
  static constexpr std::pair<GTlsCertificateFlags, CertificateProblem> kProblems[] = {
      {G_TLS_CERTIFICATE_UNKNOWN_CA, kUnknownIssuer}, {G_TLS_CERTIFICATE_BAD_IDENTITY, kWrongHost},
      {G_TLS_CERTIFICATE_NOT_ACTIVATED, kNotYetValid}, {G_TLS_CERTIFICATE_EXPIRED, kExpired},
      {G_TLS_CERTIFICATE_REVOKED, kRevoked},          {G_TLS_CERTIFICATE_INSECURE, kInsecureAlgorithm},
      {G_TLS_CERTIFICATE_GENERIC_ERROR, kUncheckable},
  };
  unsigned problems = 0;
  for (const auto& [flag, problem] : kProblems) {
    if ((flags & flag) != 0) problems |= problem;
  }
  return problems;
}

// The failed load's page, as the core decides: the offline page, the
// certificate page, or the engine's (FALSE).
gboolean show_failure_page(WebKitWebView* view, Offline& offline, LoadFailure failure, const std::string& failed,
                           unsigned problems) {
  const Client& client = *offline.client;
  switch (failure_page(failure, true, failed, *client.web_app)) {
    case FailurePage::offline:
      show_offline_page(view, offline, failed.c_str());
      return TRUE;
    case FailurePage::certificate: {
      std::string base =
          certificate_page_address(client.assets, failed, problems, *client.web_app, client.product_name);
      std::string page(*shell_page(kCertificatePage));
      webkit_web_view_load_alternate_html(view, page.c_str(), failed.c_str(), base.c_str());
      return TRUE;
    }
    case FailurePage::engine:
      break;
  }
  return FALSE;
}

// The address of the web view's main resource: the committed document's
// (for the offline page its own, where the web view reports the failed
// address), or while a load is under way, the address it was asked for.
std::string main_resource_address(WebKitWebView* view) {
  WebKitWebResource* resource = webkit_web_view_get_main_resource(view);
  const char* uri = resource != nullptr ? webkit_web_resource_get_uri(resource) : nullptr;
  return uri != nullptr ? uri : "";
}

gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent, gchar* failing_uri, GError* error, gpointer) {
  Offline& offline = state(view);
  if (!offline.client->web_app || failing_uri == nullptr) return FALSE;
  LoadFailure failure = classify(error);
  std::string failed = failing_uri;
  // A redirect to an address that is not on the web (stopped by links.cpp,
  // or refused by the engine itself) fails the address the load was for:
  // for the web application's, the offline page, never a wait.
  const bool off_web = offline.redirected_off_web ||
                       window_navigation(failing_uri, Initiator::script, offline.client->assets.scheme).verdict !=
                           WindowNavigation::Verdict::load;
  offline.redirected_off_web = false;
  if (off_web) {
    failure = LoadFailure::redirected_off_web;
    failed = main_resource_address(view);
  }
  // load-failed is the top-level document's; frames fail silently.
  return show_failure_page(view, offline, failure, failed, 0);
}

gboolean on_tls_failed(WebKitWebView* view, gchar* failing_uri, GTlsCertificate*, GTlsCertificateFlags flags,
                       gpointer) {
  Offline& offline = state(view);
  if (!offline.client->web_app || failing_uri == nullptr) return FALSE;
  return show_failure_page(view, offline, LoadFailure::tls, failing_uri, certificate_problems(flags));
}

// Whether the view shows the engine's empty stand-in for a failed secure
// connection (is_unverified_stand_in).
bool shows_stand_in(WebKitWebView* view) {
  GTlsCertificate* certificate = nullptr;
  GTlsCertificateFlags flags{};
  const bool verified = webkit_web_view_get_tls_info(view, &certificate, &flags) && flags == 0;
  const gchar* uri = webkit_web_view_get_uri(view);
  return uri != nullptr && is_unverified_stand_in(uri, main_resource_address(view), verified);
}

// The stand-in gets the certificate page once its load has finished: the
// engine takes no other load from within that load's events.
void replace_stand_in(WebKitWebView* view) {
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer p) -> gboolean {
        auto* view = WEBKIT_WEB_VIEW(p);
        // Still shown (nothing else has loaded since); the engine gave no
        // findings for it, so the page gives the general reason.
        if (shows_stand_in(view)) {
          show_failure_page(view, state(view), LoadFailure::tls, webkit_web_view_get_uri(view), 0);
        }
        return G_SOURCE_REMOVE;
      },
      g_object_ref(view), g_object_unref);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto& offline = *static_cast<Offline*>(data);
  if (event == WEBKIT_LOAD_STARTED) offline.redirected_off_web = false;
  if (event == WEBKIT_LOAD_COMMITTED) {
    offline.showing = offline.retries.committed(offline.client->assets, main_resource_address(view));
  }
  if (event == WEBKIT_LOAD_FINISHED && offline.client->web_app && shows_stand_in(view)) replace_stand_in(view);
}

}  // namespace

bool offline_page_shown(WebKitWebView* view) { return state(view).showing; }

// F5 and Ctrl+R (keys.cpp): reload, or on the offline page try again now.
void reload_page(WebKitWebView* view) {
  const Offline& offline = state(view);
  if (!offline.showing) {
    webkit_web_view_reload(view);
    return;
  }
  // The same step as the page's Retry button: replace the offline page.
  GVariantBuilder args;
  g_variant_builder_init(&args, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&args, "{sv}", "address", g_variant_new_string(offline.failed_uri.c_str()));
  webkit_web_view_call_async_javascript_function(view, "location.replace(address);", -1,
                                                 g_variant_builder_end(&args), nullptr, nullptr, nullptr, nullptr,
                                                 nullptr);
}

void redirected_off_web(WebKitWebView* view) { state(view).redirected_off_web = true; }

void handle_offline(const Client& client, WebKitWebView* view) {
  Offline* offline = &view_of(view).offline.make();
  offline->client = &client;
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), nullptr);
  g_signal_connect(view, "load-failed-with-tls-errors", G_CALLBACK(on_tls_failed), nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), offline);
}

}  // namespace shell::gtk
