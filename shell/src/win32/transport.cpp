#include "win32/transport.hpp"

#include <nlohmann/json.hpp>

#include "bridge/read_json.hpp"
#include "bridge/scripts.hpp"
#include "json_text.hpp"
#include "win32/environment.hpp"
#include "win32/text.hpp"
#include "win32/webview.hpp"

namespace shell::win32 {
namespace {

using json = nlohmann::json;

// A document id as the page's transport makes it: lowercase hexadecimal
// digits (32 of them today), 1 to 64 accepted; anything else is not ours.
bool valid_document_id(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}
}  // namespace

Result<Envelope> parse_envelope(std::string_view text) {
  // Within the bridge's limits, and only the two members are built: the
  // rest of the object is read past.
  const json::parser_callback_t members = [](int depth, json::parse_event_t event, json& parsed) {
    return event != json::parse_event_t::key || depth != 1 || parsed == "doc" || parsed == "request";
  };
  Result<json> read = bridge::read_json(text, kMaxEnvelopeLength, members);
  if (!read.ok()) return read.error();
  const json& message = *read;
  if (!message.is_object()) return Error{"the envelope is not a JSON object"};
  auto doc = message.find("doc");
  auto request = message.find("request");
  if (doc == message.end() || !doc->is_string() || !valid_document_id(doc->get_ref<const std::string&>())) {
    return Error{"the envelope has no document id"};
  }
  if (request == message.end() || !request->is_string()) return Error{"the envelope has no request text"};
  return Envelope{doc->get<std::string>(), request->get<std::string>()};
}

std::optional<std::string> overlong_reply(std::string_view start) {
  // The start ends inside the request text (or in padding after a whole
  // envelope). Closing the text and the object where the cut leaves whole
  // characters gives an envelope with the request's start; an escape is at
  // most 12 characters long (a surrogate pair), so one of the last 13 cuts
  // is such a place when the cut is inside the request at all.
  start = start.substr(0, kEnvelopeStartLength);
  Result<Envelope> envelope = parse_envelope(start);
  for (std::size_t back = 0; !envelope.ok() && back <= 12 && back <= start.size(); ++back) {
    envelope = parse_envelope(std::string(start.substr(0, start.size() - back)) + "\"}");
  }
  if (!envelope.ok()) return std::nullopt;
  return reply_message(envelope->document, bridge::too_large_reply(envelope->request));
}

std::string reply_message(std::string_view document, std::string_view reply) {
  return json_text(json{{"doc", document}, {"reply", reply}});
}

std::string event_message(std::string_view document, std::string_view event) {
  return json_text(json{{"doc", document}, {"event", event}});
}

PageOrigin sender_origin(const AssetOrigin& assets, std::string_view source_uri) {
  PageOrigin origin;
  Result<Url> url = parse_url(source_uri);
  if (!url.ok()) return origin;
  origin.url = *url;
  origin.local = is_local_page(assets, *url);
  return origin;
}

Result<void> WebView::connect_bridge() {
  HRESULT hr = listen(webview_.get(), &ICoreWebView2::add_WebMessageReceived,
                      [this](ICoreWebView2WebMessageReceivedEventArgs* args) { on_message(args); });
  if (SUCCEEDED(hr)) {
    hr = listen(webview_.get(), &ICoreWebView2::add_ContentLoading, [this](ICoreWebView2ContentLoadingEventArgs*) {
      if (endpoint_) endpoint_->document_replaced(window_label_);
    });
  }
  if (FAILED(hr)) return setup_step(hr, "the bridge's messages could not be received");
  // Both run at the start of every document, before the page's own scripts;
  // each is in place before the first page loads.
  for (bridge::PageScript script : {bridge::PageScript::invoke, bridge::PageScript::transport_webview2}) {
    const std::wstring text = widen(bridge::page_script(script));
    hr = call_and_wait<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
        [&](ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) {
          return webview_->AddScriptToExecuteOnDocumentCreated(text.c_str(), handler);
        });
    if (FAILED(hr)) return setup_step(hr, "the bridge's scripts could not be added to the web view");
  }
  return {};
}

void WebView::on_message(ICoreWebView2WebMessageReceivedEventArgs* args) {
  if (endpoint_ == nullptr || !webview_) return;
  // The transport posts texts; anything else did not come from it.
  CoString text;
  if (FAILED(args->TryGetWebMessageAsString(text.put()))) return;
  // Longer than any envelope around a request the bridge takes: only its
  // start is converted and read, and the request gets the too-large error.
  const std::wstring_view units = text.view();
  std::string message = units.size() > kMaxEnvelopeLength ? std::string() : narrow(units);
  if (units.size() > kMaxEnvelopeLength || message.size() > kMaxEnvelopeLength) {
    std::optional<std::string> reply = overlong_reply(narrow(units.substr(0, kEnvelopeStartLength)));
    if (reply) post(*reply);
    return;
  }
  Result<Envelope> envelope = parse_envelope(message);
  if (!envelope.ok()) return;  // no document to answer
  CoString source;
  if (FAILED(args->get_Source(source.put()))) return;
  const bridge::Sender sender{.window_label = window_label_,
                              .webview_label = window_label_,
                              .origin = sender_origin(asset_origin(), narrow(source.view())),
                              .document = envelope->document};
  const std::string reply = endpoint_->request(sender, envelope->request);
  post(reply_message(envelope->document, reply));
}

void WebView::post(std::string_view text) {
  if (!webview_) return;
  const std::wstring wide = widen(text);
  webview_->PostWebMessageAsString(wide.c_str());
}

}  // namespace shell::win32
