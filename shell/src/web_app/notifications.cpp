#include "web_app/notifications.hpp"

#include <algorithm>

namespace shell {

bool reads_markup(const std::vector<std::string>& capabilities) {
  return std::find(capabilities.begin(), capabilities.end(), kBodyMarkupCapability) != capabilities.end();
}

std::string escape_markup(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      case '\'': escaped += "&apos;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

DesktopNotification desktop_notification(std::string_view title, std::string_view body, std::string_view origin,
                                         bool markup) {
  auto shown = [markup](std::string_view text) { return markup ? escape_markup(text) : std::string(text); };
  std::string full = shown(origin);
  if (!body.empty()) {
    full += '\n';
    full += shown(body);
  }
  return {shown(title), full};
}

}  // namespace shell
