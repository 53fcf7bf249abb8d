// The shell's asset scheme: registered with the engine's context as secure,
// CORS-enabled and local, and answered by the core's serving rule: the
// shell's own pages under /__shell/, the asset table elsewhere.
#include <libsoup/soup.h>

#include <optional>
#include <string>

#include "decisions.hpp"
#include "shell.hpp"
#include "serving/pages.hpp"

namespace shell::gtk {

void Shell::register_asset_scheme() {
  const std::string& scheme = client_.assets.scheme;
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  // Secure and CORS-enabled like https; local, so that remote pages can
  // neither navigate to the shell's pages nor frame them.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_local(security, scheme.c_str());
  webkit_web_context_register_uri_scheme(context_, scheme.c_str(), on_scheme_request, this, nullptr);
}

void Shell::on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  const AssetOrigin& assets = shell->client_.assets;
  std::optional<std::string> target = asset_request_path(assets, webkit_uri_scheme_request_get_uri(request));
  std::optional<AssetResponse> response;
  if (target) {
    response = serve_origin_request(*shell->app_.context().assets, *target, assets.serialize(),
                                    shell->app_.config().app.security);
  }
  if (!response) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  std::size_t length = response->body.size();
  GBytes* bytes = g_bytes_new(response->body.data(), length);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* reply = webkit_uri_scheme_response_new(stream, static_cast<gint64>(length));
  webkit_uri_scheme_response_set_status(reply, static_cast<guint>(response->status), nullptr);
  webkit_uri_scheme_response_set_content_type(reply, response->content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : response->headers) {
    if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0) continue;  // set above
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(reply, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, reply);
  g_object_unref(reply);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace shell::gtk
