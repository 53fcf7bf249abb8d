// The bridge's transport on WebKitGTK: the two page scripts (the page's
// invoke() in the page's world, the transport in the shell's own world), the
// message channel with replies, and events delivered to a listening document.
#include <string>
#include <variant>

#include "bridge/scripts.hpp"
#include "bridge/envelope.hpp"
#include "script_world.hpp"
#include "shell.hpp"

namespace shell::gtk {

void Shell::add_bridge_scripts(WebKitUserContentManager* content, Window* w) {
  g_signal_connect(content, (std::string("script-message-with-reply-received::") + kBridgeChannel).c_str(),
                   G_CALLBACK(on_message), w);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kBridgeChannel,
                                                                         kBridgeWorld);
  WebKitUserScript* invoke =
      webkit_user_script_new(bridge::page_script(bridge::PageScript::invoke).c_str(),
                             WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                             nullptr, nullptr);
  WebKitUserScript* transport = webkit_user_script_new_for_world(
      bridge::page_script(bridge::PageScript::transport_webkit).c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, transport);
  webkit_user_content_manager_add_script(content, invoke);
  webkit_user_script_unref(transport);
  webkit_user_script_unref(invoke);
}

void Shell::deliver(const std::vector<bridge::Delivery>& deliveries) {
  for (const bridge::Delivery& d : deliveries) {
    Window* w = find(d.webview_label);
    if (w == nullptr) continue;
    GVariantBuilder args;
    g_variant_builder_init(&args, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&args, "{sv}", "target", g_variant_new_string(d.document.c_str()));
    g_variant_builder_add(&args, "{sv}", "message", g_variant_new_string(d.message.c_str()));
    // Runs in the shell's world of the top-level document, which hands the
    // event on only if it is the document that listened.
    webkit_web_view_call_async_javascript_function(w->view(), "__shellDeliver(target, message);", -1,
                                                   g_variant_builder_end(&args), kBridgeWorld, nullptr,
                                                   nullptr, nullptr, nullptr);
  }
}

gboolean Shell::on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                           gpointer data) {
  auto* w = static_cast<Window*>(data);
  Shell& shell = w->shell();
  std::string answer;
  if (!jsc_value_is_string(value)) {
    answer = bridge::malformed_reply("the message is not a text");
  } else {
    char* text = jsc_value_to_string(value);
    std::variant<bridge::Envelope, bridge::BadEnvelope> read = bridge::read_envelope(text);
    g_free(text);
    if (auto* bad = std::get_if<bridge::BadEnvelope>(&read)) {
      answer = std::move(bad->reply);  // the message's own reply reaches its sender
    } else {
      const auto& envelope = std::get<bridge::Envelope>(read);
      // The address this world read, which page scripts cannot change.
      bridge::Sender sender{.window_label = w->label(),
                            .webview_label = w->label(),
                            .origin = bridge::sender_origin(shell.facts_.assets, envelope.url, envelope.top,
                                                            w->committed_uri()),
                            .document = envelope.document};
      bridge::Outcome outcome = shell.bridge_->handle(sender, envelope.request, shell);
      answer = std::move(outcome.reply);
      shell.deliver(outcome.deliveries);
    }
  }
  // The reply reaches only the document that sent the message; WebKit drops
  // it if that document is gone.
  JSCValue* result = jsc_value_new_string(jsc_value_get_context(value), answer.c_str());
  webkit_script_message_reply_return_value(reply, result);
  g_object_unref(result);
  return TRUE;
}

}  // namespace shell::gtk
