#include "bridge/envelope.hpp"

#include <nlohmann/json.hpp>

#include "shell/url.hpp"

namespace shell::bridge {
namespace {

using json = nlohmann::json;

bool valid_document_id(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// The envelope's object with its scalar fields only: a nested value is
// skipped without being built, so a text costs no more than its strings.
json parse_flat(std::string_view text) {
  json::parser_callback_t flat = [](int depth, json::parse_event_t event, json&) {
    return !((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) && depth > 0);
  };
  return json::parse(text.begin(), text.end(), flat, /*allow_exceptions=*/false);
}

template <typename T>
const T* field(const json& object, const char* name) {
  auto found = object.find(name);
  if (found == object.end()) return nullptr;
  return found->template get_ptr<const T*>();
}

std::optional<std::string> document_of(const json& object) {
  const std::string* doc = field<std::string>(object, "doc");
  if (doc == nullptr || !valid_document_id(*doc)) return std::nullopt;
  return *doc;
}

}  // namespace

std::variant<Envelope, BadEnvelope> read_envelope(std::string_view text) {
  if (text.size() > kMaxEnvelopeLength) return read_overlong_envelope(text.substr(0, kEnvelopeStartLength));
  json value = parse_flat(text);
  if (value.is_discarded() || !value.is_object()) {
    return BadEnvelope{malformed_reply("the envelope is not a JSON object"), std::nullopt};
  }
  std::optional<std::string> document = document_of(value);
  const std::string* url = field<std::string>(value, "url");
  const bool* top = field<bool>(value, "top");
  const std::string* request = field<std::string>(value, "request");
  if (!document || url == nullptr || top == nullptr || request == nullptr) {
    return BadEnvelope{malformed_reply("the envelope lacks a field"), std::move(document)};
  }
  return Envelope{.url = *url, .top = *top, .document = std::move(*document), .request = *request};
}

BadEnvelope read_overlong_envelope(std::string_view start) {
  // The start ends inside the request text (or in padding after a whole
  // envelope). Closing the text and the object where the cut leaves whole
  // characters gives an envelope with the request's start; an escape is at
  // most 12 characters long (a surrogate pair), so one of the last 13 cuts
  // is such a place when the cut is inside the request at all.
  start = start.substr(0, kEnvelopeStartLength);
  json value = parse_flat(start);
  for (std::size_t back = 0; (value.is_discarded() || !value.is_object()) && back <= 12 && back <= start.size();
       ++back) {
    value = parse_flat(std::string(start.substr(0, start.size() - back)) + "\"}");
  }
  const std::string* request = value.is_object() ? field<std::string>(value, "request") : nullptr;
  // Only a start that reaches the request shows a whole document identity.
  if (request == nullptr) return BadEnvelope{too_large_reply(""), std::nullopt};
  return BadEnvelope{too_large_reply(*request), document_of(value)};
}

PageOrigin sender_origin(const AssetOrigin& assets, std::string_view sender_uri, bool top,
                         std::string_view committed_uri) {
  Result<Url> sender = parse_url(sender_uri);
  Result<Url> committed = parse_url(committed_uri);
  PageOrigin origin;
  if (sender.ok()) origin.url = *sender;
  origin.local = top && sender.ok() && is_local_page(assets, *sender) && committed.ok() &&
                 is_local_page(assets, *committed);
  return origin;
}

}  // namespace shell::bridge
