// plugin:event|* : listeners registered by documents, and events emitted by
// pages to them.
#include <algorithm>

#include "bridge/handlers/handlers.hpp"
#include "text/json_text.hpp"

namespace shell::bridge {

// The empty case needs its own test because all_of answers true for an empty range. The ranges are
// spelled out, so the locale plays no part and bytes outside ASCII fail: "tab/1:open" passes,
// "a.b" and "a b" do not.
bool valid_event_name(std::string_view name) {
  if (name.empty()) return false;
  return std::all_of(name.begin(), name.end(), [](char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '-' ||
           ch == '/' || ch == ':' || ch == '_';
  });
}

namespace {

Result<std::string> event_arg(const Call& call) {
  Result<std::string> name = string_arg(call, "event");
  if (!name.ok()) return name;
  if (!valid_event_name(*name)) {
    return invalid_arg(call.command, "event",
                       "event names include only letters, digits, `-`, `/`, `:` and `_`");
  }
  return name;
}

Result<std::uint64_t> unsigned_arg(const Call& call, std::string_view name) {
  auto it = call.args.find(name);
  // is_number_unsigned looks at how the value is stored, not only at its sign. A non-negative
  // number held as signed, as when JSON is built from an int, passes through the inner branch; -1,
  // 3.0 and "3" are refused.
  if (it == call.args.end() || !it->is_number_unsigned()) {
    // Non-negative integers parse as unsigned; anything else is refused.
    if (it != call.args.end() && it->is_number_integer() && it->get<std::int64_t>() >= 0) {
      return static_cast<std::uint64_t>(it->get<std::int64_t>());
    }
    return invalid_arg(call.command, name, "expected a non-negative integer");
  }
  return it->get<std::uint64_t>();
}

}  // namespace

// listen    {event, target?: label, handler}  -> listener id
// unlisten  {event, eventId}                   -> null
// emit      {event, payload?}                  -> null; every listener of the event
// emit_to   {target: label, event, payload?}   -> null; listeners that listen on
//           that label, or listen on any label from a web view with that label
Answer Handlers::event(Bridge& bridge, const Call& call, std::vector<Delivery>& deliveries) {
  std::string_view c = call.command;
  if (c == "listen") {
    Result<std::string> name = event_arg(call);
    if (!name.ok()) return Result<json>(name.error());
    Result<std::optional<std::string>> target = optional_string_arg(call, "target");
    if (!target.ok()) return Result<json>(target.error());
    Result<std::uint64_t> handler = unsigned_arg(call, "handler");
    if (!handler.ok()) return Result<json>(handler.error());
    // The id is drawn after the last argument check, so a refused listen uses up no id and leaves
    // no listener behind.
    std::uint64_t id = bridge.next_listener_++;
    bridge.listeners_.push_back(Bridge::Listener{.id = id,
                                                 .event = *name,
                                                 .target = *target,
                                                 .webview_label = call.sender.webview_label,
                                                 .document = call.sender.document,
                                                 .handler = *handler});
    return Result<json>(json(id));
  }
  if (c == "unlisten") {
    Result<std::string> name = event_arg(call);
    if (!name.ok()) return Result<json>(name.error());
    Result<std::uint64_t> id = unsigned_arg(call, "eventId");
    if (!id.ok()) return Result<json>(id.error());
    // A document removes only what its own web view registered.
    std::erase_if(bridge.listeners_, [&](const Bridge::Listener& l) {
      // All three must match. An id that is unknown, belongs to another event or was registered by
      // another web view removes nothing, and the answer is still null.
      return l.id == *id && l.event == *name && l.webview_label == call.sender.webview_label;
    });
    return Result<json>(json(nullptr));
  }
  if (c == "emit" || c == "emit_to") {
    Result<std::string> name = event_arg(call);
    if (!name.ok()) return Result<json>(name.error());
    // Stays unset for emit, which switches off the label test in the loop below.
    std::optional<std::string> target;
    if (c == "emit_to") {
      Result<std::string> t = string_arg(call, "target");
      if (!t.ok()) return Result<json>(t.error());
      target = *t;
    }
    auto payload_it = call.args.find("payload");
    // A missing payload is sent as null, so the message has the same four keys either way.
    json payload = payload_it == call.args.end() ? json(nullptr) : *payload_it;
    for (const Bridge::Listener& l : bridge.listeners_) {
      if (l.event != *name) continue;
      if (target) {
        // A listener's own target takes the place of its web view's label. One registered in
        // "main" with target "side" is reached by emit_to "side" but not by emit_to "main";
        // without a target it is reached by emit_to "main".
        bool reaches = l.target ? *l.target == *target : l.webview_label == *target;
        if (!reaches) continue;
      }
      json message{{"event", l.event}, {"id", l.id}, {"handler", l.handler}, {"payload", payload}};
      // Messages are only queued here, in the order the listeners were registered. The caller gets
      // them through `deliveries`, each addressed to the web view and document that registered the
      // listener.
      deliveries.push_back(Delivery{.webview_label = l.webview_label,
                                    .document = l.document,
                                    .message = json_text(message)});
    }
    return Result<json>(json(nullptr));
  }
  return std::nullopt;
}

}  // namespace shell::bridge
