// A page's requests for a new window: nothing ever opens a second window
// inside the client; what goes to the user's browser or mail program, and
// when.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace shell {

// Whether a request for a new window came from a user action (a click on a
// link, a script answering one) or from a script on its own, which never
// opens anything: a page cannot fill the browser with tabs.
enum class Initiator { user, script };

// The address to hand to the user's default browser (or mail program) for a
// page's request for a new window, in its parsed, serialised form; nothing
// when no user action asked for it, when the address does not parse or when
// its scheme is not http, https or mailto. Nothing ever opens a second
// window inside the client.
std::optional<std::string> browser_address(std::string_view requested, Initiator initiator);

}  // namespace shell
