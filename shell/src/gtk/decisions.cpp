/*
 * Checks a message's envelope, judges whether its sender is a shell page, and decides whether a
 * navigation waits for a paint.
 */
#include "decisions.hpp"

#include <nlohmann/json.hpp>

#include "shell/url.hpp"

namespace shell::gtk {

using json = nlohmann::json;

Result<Envelope> parse_envelope(std::string_view text) {
  json value = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded() || !value.is_object()) return Error{"the envelope is not a JSON object"};
  auto url = value.find("url");
  auto top = value.find("top");
  auto doc = value.find("doc");
  auto request = value.find("request");
  // Each end check precedes its type check, as an end iterator must not be dereferenced; a "top"
  // of 1 fails, being no boolean.
  if (url == value.end() || !url->is_string() || top == value.end() || !top->is_boolean() ||
      doc == value.end() || !doc->is_string() || request == value.end() || !request->is_string()) {
    return Error{"the envelope lacks a field"};
  }
  return Envelope{.url = url->get<std::string>(),
                  .top = top->get<bool>(),
                  .document = doc->get<std::string>(),
                  .request = request->get<std::string>()};
}

namespace {
bool is_shell_page(const Result<Url>& url) { return url.ok() && is_local_page(kAssetOrigin, *url); }
}  // namespace

PageOrigin sender_origin(const Envelope& envelope, std::string_view committed_uri) {
  Result<Url> reported = parse_url(envelope.url);
  PageOrigin origin;
  if (reported.ok()) origin.url = *reported;
  // The page's own report is not enough: a shell address reported from a subframe, or while
  // another page is committed, gives false.
  origin.local = envelope.top && is_shell_page(reported) && is_shell_page(parse_url(committed_uri));
  return origin;
}

bool hold_navigation(std::string_view committed_uri, std::string_view target_uri, bool painted) {
  // Leaving an unpainted shell page for a web address gives true; once painted, false.
  return !painted && asset_request_path(kAssetOrigin, committed_uri) && !asset_request_path(kAssetOrigin, target_uri);
}

}  // namespace shell::gtk
