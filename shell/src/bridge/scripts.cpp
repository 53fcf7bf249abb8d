/*
 * Builds the script text for a chosen page script by filling limits and texts from the C++ side
 * into the shared constants and wrapping them with the script's body in one function.
 */
#include "bridge/scripts.hpp"

#include "bridge_scripts.hpp"
#include "bridge/bridge.hpp"

namespace shell::bridge {
namespace {

// Replaces @name@ in `text` (the unit tests check that none is left).
void fill(std::string& text, std::string_view name, std::string_view value) {
  const std::string placeholder = std::string("@").append(name).append("@");
  // Replaces the first occurrence only; text without the placeholder stays as it is.
  if (std::size_t at = text.find(placeholder); at != std::string::npos) text.replace(at, placeholder.size(), value);
}

std::string constants() {
  std::string text(scripts::kConstants);
  fill(text, "MAX_MESSAGE_BYTES", std::to_string(kMaxMessageBytes));
  fill(text, "TOO_LARGE", too_large_text());
  return text;
}

}  // namespace

std::string page_script(PageScript which) {
  std::string_view body;
  switch (which) {
    case PageScript::invoke: body = scripts::kInvoke; break;
    case PageScript::transport_webkit: body = scripts::kTransportWebkit; break;
    case PageScript::transport_webview2: body = scripts::kTransportWebview2; break;
  }
  // Filled in once, on the first call, and reused for every later script.
  static const std::string shared = constants();
  std::string script = "(function () {\n'use strict';\n";
  script += shared;
  script += body;
  script += "})();\n";
  return script;
}

}  // namespace shell::bridge
