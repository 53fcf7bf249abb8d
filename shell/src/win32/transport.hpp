// The bridge's transport over WebView2's message channel: what the shell
// posts back to a document. The page's envelope and who sent it are the
// core's (bridge/envelope.hpp), as on Linux.
#pragma once

#include <string>
#include <string_view>

namespace shell::win32 {

// What the shell posts back to a document, as text for PostWebMessageAsString.
std::string reply_message(std::string_view document, std::string_view reply);
std::string event_message(std::string_view document, std::string_view event);

}  // namespace shell::win32
