#include "win32/transport.hpp"

#include <nlohmann/json.hpp>

#include <variant>

#include "bridge/scripts.hpp"
#include "text/json_text.hpp"
#include "bridge/envelope.hpp"
#include "win32/environment.hpp"
#include "text/utf16.hpp"
#include "win32/webview.hpp"

namespace shell::win32 {

using json = nlohmann::json;

std::string reply_message(std::string_view document, std::string_view reply) {
  return json_text(json{{"doc", document}, {"reply", reply}});
}

std::string event_message(std::string_view document, std::string_view event) {
  return json_text(json{{"doc", document}, {"event", event}});
}

Result<void> WebView::connect_bridge() {
  HRESULT hr = listen(&ICoreWebView2::add_WebMessageReceived, &ICoreWebView2::remove_WebMessageReceived,
                      [this](ICoreWebView2WebMessageReceivedEventArgs* args) { on_message(args); });
  if (SUCCEEDED(hr)) {
    hr = listen(&ICoreWebView2::add_ContentLoading, &ICoreWebView2::remove_ContentLoading,
                [this](ICoreWebView2ContentLoadingEventArgs*) {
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
  std::variant<bridge::Envelope, bridge::BadEnvelope> read =
      units.size() > bridge::kMaxEnvelopeLength
          ? bridge::read_overlong_envelope(narrow(units.substr(0, bridge::kEnvelopeStartLength)))
          : bridge::read_envelope(narrow(units));
  if (auto* bad = std::get_if<bridge::BadEnvelope>(&read)) {
    if (bad->document) post(reply_message(*bad->document, bad->reply));  // else nobody to answer
    return;
  }
  const auto& envelope = std::get<bridge::Envelope>(read);
  // Who sent it, as the engine reports it: the message's source and the web
  // view's committed address, which the page cannot change.
  CoString source;
  CoString committed;
  if (FAILED(args->get_Source(source.put())) || FAILED(webview_->get_Source(committed.put()))) {
    post(reply_message(envelope.document, bridge::malformed_reply("the sender is unknown")));
    return;
  }
  const bridge::Sender sender{
      .window_label = window_label_,
      .webview_label = window_label_,
      .origin = bridge::sender_origin(asset_origin(), narrow(source.view()), envelope.top, narrow(committed.view())),
      .document = envelope.document};
  const std::string reply = endpoint_->request(sender, envelope.request);
  post(reply_message(envelope.document, reply));
}

void WebView::post(std::string_view text) {
  if (!webview_) return;
  const std::wstring wide = widen(text);
  webview_->PostWebMessageAsString(wide.c_str());
}

}  // namespace shell::win32
