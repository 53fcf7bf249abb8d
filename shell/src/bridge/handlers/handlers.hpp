// The built-in command handlers of the bridge, one function per area.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/bridge.hpp"
#include "bridge/handlers/path_rules.hpp"

namespace shell::bridge {

using json = nlohmann::json;

struct Call {
  std::string_view command;  // the part of the key after the bar
  const json& args;          // always an object
  const Sender& sender;
  const Host& host;
};

// What a handler answers: nothing when it does not know the command (the
// caller turns that into the not-found text), else a result or an error.
using Answer = std::optional<Result<json>>;

struct Handlers {
  static Answer app(const Bridge& bridge, const Call& call);
  static Answer window(const Call& call);
  static Answer webview(const Call& call);
  static Answer path(const Bridge& bridge, const Call& call);
  static Answer event(Bridge& bridge, const Call& call, std::vector<Delivery>& deliveries);
};

// ------------------------------------------------------------ argument helpers

Error invalid_arg(std::string_view command, std::string_view name, std::string_view why);
Result<std::string> string_arg(const Call& call, std::string_view name);
Result<std::optional<std::string>> optional_string_arg(const Call& call, std::string_view name);

// ------------------------------------------------------------ events

// Event names: non-empty, only ASCII letters, digits, "-", "/", ":" and "_".
bool valid_event_name(std::string_view name);

}  // namespace shell::bridge
