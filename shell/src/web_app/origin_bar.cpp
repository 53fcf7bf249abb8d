#include "web_app/origin_bar.hpp"


namespace shell {
namespace {

// A document whose origin is opaque (data:, about:, file:): what names it.
std::string opaque_origin_text(const Url& url) {
  if (url.scheme == "about" || url.scheme == "file") {
    Url bare = url;
    bare.query.reset();
    bare.fragment.reset();
    return bare.href();
  }
  return url.scheme + ":";
}

// A blob: document belongs to the origin of the address inside it.
Url inner_of_blob(const Url& url) {
  if (url.scheme != "blob") return url;
  Result<Url> inner = parse_url(url.path);
  return inner.ok() && (inner->scheme == "http" || inner->scheme == "https") ? *inner : url;
}

}  // namespace

std::string document_origin_text(std::string_view document_uri) {
  Result<Url> parsed = parse_url(document_uri);
  if (!parsed.ok()) return std::string(kUnknownOrigin);
  const std::string origin = inner_of_blob(*parsed).origin();
  return origin == "null" ? opaque_origin_text(*parsed) : origin;
}

std::optional<OriginBar> origin_bar(std::string_view top_document_uri, const Url& web_app,
                                    const AssetOrigin& assets, bool failed_certificate) {
  if (top_document_uri.empty()) return std::nullopt;
  Result<Url> parsed = parse_url(top_document_uri);
  if (!parsed.ok()) return OriginBar{std::string(kUnknownOrigin), false};
  if (is_local_page(assets, *parsed)) return std::nullopt;
  const Url url = inner_of_blob(*parsed);
  if (url.origin() == web_app.origin()) return std::nullopt;
  const bool secure = !failed_certificate && (url.scheme == "https" || url.scheme == "wss");
  return OriginBar{document_origin_text(top_document_uri), secure};
}

std::string_view origin_bar_security_text(bool secure) { return secure ? "Secure connection" : "Not secure"; }

std::string origin_bar_button_text(std::string_view product_name) {
  return "Back to " + std::string(product_name);
}

bool loads_web_app(std::string_view uri, const Url& web_app) {
  Result<Url> url = parse_url(uri);
  return url.ok() && url->origin() != "null" && url->origin() == web_app.origin();
}

std::string not_responding_text(std::string_view product_name, const std::optional<OriginBar>& bar) {
  return (bar ? bar->origin : std::string(product_name)) + " is not responding.";
}

std::optional<std::string> recovery_address(std::string_view top_document_uri, const Url& web_app,
                                            const AssetOrigin& assets) {
  if (!origin_bar(top_document_uri, web_app, assets)) return std::nullopt;
  return web_app.href();
}

}  // namespace shell
