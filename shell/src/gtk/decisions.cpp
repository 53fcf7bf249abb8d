#include "decisions.hpp"

#include <algorithm>
#include <cmath>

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
bool is_shell_page(const Result<Url>& url) {
  return url.ok() && is_local_origin(*url, kAssetScheme, kAssetHost);
}
}  // namespace

PageOrigin sender_origin(const Envelope& envelope, std::string_view committed_uri) {
  Result<Url> reported = parse_url(envelope.url);
  PageOrigin origin;
  if (reported.ok()) origin.url = *reported;
  origin.local = envelope.top && is_shell_page(reported) && is_shell_page(parse_url(committed_uri));
  return origin;
}

std::optional<std::string> asset_request_target(std::string_view uri) {
  std::string prefix = std::string(kAssetScheme) + "://" + std::string(kAssetHost);
  if (!uri.starts_with(prefix)) return std::nullopt;
  std::string_view rest = uri.substr(prefix.size());
  if (!rest.empty() && rest[0] != '/' && rest[0] != '?' && rest[0] != '#') return std::nullopt;  // ":port", "host2"
  Result<Url> parsed = parse_url(uri);
  if (!parsed.ok() || parsed->host != kAssetHost || parsed->port || !parsed->username.empty() ||
      !parsed->password.empty()) {
    return std::nullopt;
  }
  if (rest.empty() || rest[0] != '/') return "/" + std::string(rest);
  return std::string(rest);
}

std::string page_uri(const PageRef& page) {
  if (const Url* url = std::get_if<Url>(&page)) return url->href();
  std::string path = std::get<AppPath>(page).path.generic_string();
  while (path.starts_with('/')) path.erase(0, 1);
  return std::string(kAssetOrigin) + "/" + path;
}

bool hold_navigation(std::string_view committed_uri, std::string_view target_uri, bool painted) {
  return !painted && asset_request_target(committed_uri) && !asset_request_target(target_uri);
}

LogicalSize initial_size(const WindowSpec& spec, std::optional<LogicalSize> work_area) {
  double width = spec.width;
  double height = spec.height;
  if (spec.min_width) width = std::max(width, *spec.min_width);
  if (spec.min_height) height = std::max(height, *spec.min_height);
  if (spec.max_width) width = std::min(width, *spec.max_width);
  if (spec.max_height) height = std::min(height, *spec.max_height);
  if (spec.prevent_overflow && work_area) {
    Size margin;
    if (const Size* m = std::get_if<Size>(&*spec.prevent_overflow)) margin = *m;
    bool on = std::holds_alternative<Size>(*spec.prevent_overflow) || std::get<bool>(*spec.prevent_overflow);
    if (on) {
      width = std::min(width, std::max(1.0, work_area->width - margin.width));
      height = std::min(height, std::max(1.0, work_area->height - margin.height));
    }
  }
  return LogicalSize{std::max(1, static_cast<int>(std::lround(width))),
                     std::max(1, static_cast<int>(std::lround(height)))};
}

}  // namespace shell::gtk
