// The engine's load events, each in one handler that feeds the web view's
// rules (view/rules.hpp), which put the decisions in order, and their
// answers carried out: the offline page, which stands in for a top-level
// load of the web application that fails at the network level (the
// engine's error-page mechanism, so the window's history keeps one entry)
// and counts down to its next try; the certificate page, the same way, for
// a top-level load of any other origin whose secure connection fails its
// checks; the origin bar (origin_bar.cpp) and the page's process
// (recovery.cpp) for each committed document. F5 and Ctrl+R (keys.cpp)
// reload the web application, or try again at once.
#include <string>
#include <utility>

#include "behaviours.hpp"
#include "web_app/certificate_page.hpp"
#include "web_app/offline_page.hpp"
#include "serving/pages.hpp"
#include "view.hpp"

namespace shell::gtk {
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

std::string address_of(WebKitWebView* view) {
  const gchar* uri = webkit_web_view_get_uri(view);
  return uri != nullptr ? uri : "";
}

// The address of the web view's main resource: the committed document's
// (for a shell page standing at a failed address its own), or while a load
// is under way, the address it was asked for.
std::string main_resource_address(WebKitWebView* view) {
  WebKitWebResource* resource = webkit_web_view_get_main_resource(view);
  const char* uri = resource != nullptr ? webkit_web_resource_get_uri(resource) : nullptr;
  return uri != nullptr ? uri : "";
}

// Whether the engine verified the certificate of the document shown.
bool verified(WebKitWebView* view) {
  GTlsCertificate* certificate = nullptr;
  GTlsCertificateFlags flags{};
  return webkit_web_view_get_tls_info(view, &certificate, &flags) && flags == 0;
}

// Carries out the rules' answer to a failed load: its page, or the
// engine's (FALSE).
gboolean show_failure_page(WebKitWebView* view, const std::optional<view::ShellPage>& page) {
  if (!page) return FALSE;
  show_shell_page(view, *page);
  return TRUE;
}

// load-failed is the top-level document's; frames fail silently.
gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent, gchar* failing_uri, GError* error, gpointer) {
  if (failing_uri == nullptr) return FALSE;
  // The address the engine says failed can be one off the web that a
  // redirect led to (stopped by links.cpp, or refused by the engine
  // itself); the main resource is the address the load was for.
  const view::LoadError failed{classify(error), 0, failing_uri, main_resource_address(view)};
  return show_failure_page(view, view_of(view).rules.load_ended(view::kUnnamedLoad, failed));
}

gboolean on_tls_failed(WebKitWebView* view, gchar* failing_uri, GTlsCertificate*, GTlsCertificateFlags flags,
                       gpointer) {
  if (failing_uri == nullptr) return FALSE;
  const view::LoadError failed{LoadFailure::tls, certificate_problems(flags), failing_uri, ""};
  return show_failure_page(view, view_of(view).rules.load_ended(view::kUnnamedLoad, failed));
}

// The engine's empty stand-in for a failed secure connection gets the
// certificate page once its load has finished: the engine takes no other
// load from within that load's events.
void replace_stand_in(WebKitWebView* view) {
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer p) -> gboolean {
        auto* view = WEBKIT_WEB_VIEW(p);
        // Still shown, if nothing else has loaded since.
        show_failure_page(view, view_of(view).rules.replace_stand_in(address_of(view), main_resource_address(view),
                                                                     verified(view)));
        return G_SOURCE_REMOVE;
      },
      g_object_ref(view), g_object_unref);
}

void on_load_changed(WebKitWebView* web_view, WebKitLoadEvent event, gpointer) {
  View& view = view_of(web_view);
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      view.rules.load_started(view::kUnnamedLoad, address_of(web_view));
      break;
    case WEBKIT_LOAD_COMMITTED:
      show_origin(web_view, view.rules.document_committed(address_of(web_view), main_resource_address(web_view),
                                                          verified(web_view)));
      break;
    case WEBKIT_LOAD_FINISHED:
      if (view.rules.shows_stand_in(address_of(web_view), main_resource_address(web_view), verified(web_view))) {
        replace_stand_in(web_view);
      }
      break;
    case WEBKIT_LOAD_REDIRECTED:
      break;
  }
  follow_return_clock(web_view);
}

}  // namespace

void show_shell_page(WebKitWebView* view, const view::ShellPage& page) {
  std::string html(*shell_page(page.path));
  // Called from load-failed, the engine keeps the failed address as the
  // history entry and shows this content for it.
  const std::string& entry = page.stands_for.empty() ? page.address : page.stands_for;
  webkit_web_view_load_alternate_html(view, html.c_str(), entry.c_str(), page.address.c_str());
}

bool offline_page_shown(WebKitWebView* view) { return view_of(view).rules.offline_page_shown(); }

// F5 and Ctrl+R (keys.cpp): reload, or on the offline page try again now.
void reload_page(WebKitWebView* view) {
  const view::Reload reload = view_of(view).rules.reload();
  if (reload.kind == view::Reload::Kind::engine) {
    webkit_web_view_reload(view);
    return;
  }
  // The same step as the page's Retry button: replace the offline page.
  GVariantBuilder args;
  g_variant_builder_init(&args, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&args, "{sv}", "address", g_variant_new_string(reload.address.c_str()));
  webkit_web_view_call_async_javascript_function(view, "location.replace(address);", -1,
                                                 g_variant_builder_end(&args), nullptr, nullptr, nullptr, nullptr,
                                                 nullptr);
}

void redirected_off_web(WebKitWebView* view) { view_of(view).rules.load_redirected_off_web(view::kUnnamedLoad); }

void handle_loads(WebKitWebView* view) {
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), nullptr);
  g_signal_connect(view, "load-failed-with-tls-errors", G_CALLBACK(on_tls_failed), nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
}

}  // namespace shell::gtk
