// A page's requests for a new window: nothing ever opens a second window
// inside the client; what goes to the user's browser or mail program, and
// when.
#pragma once

#include <cstdint>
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

// What a navigation of a window's document (a link, a script setting
// location, a redirect) to `target` does. Web addresses (http, https), the
// shell's own pages (`asset_scheme`) and the engine's own documents (about,
// data, blob) load as usual. No other scheme ever replaces the page: a
// mailto address asked for by a user action goes to the mail program
// (`address`, as browser_address gives it), anything else is ignored.
struct WindowNavigation {
  enum class Verdict { load, open_outside, ignore } verdict;
  std::string address;  // for open_outside
};
WindowNavigation window_navigation(std::string_view target, Initiator initiator, std::string_view asset_scheme);

// Whether an address handed to another program (the default browser, the
// mail program) for a user action goes out, given how many the same action
// has already asked for: the first goes out, the second is dropped and the
// user told once, every later one is dropped quietly. A page cannot flood
// the user's browser from one click.
enum class OpenVerdict { open, drop_and_say, drop };
OpenVerdict external_open(unsigned asked_before);

// The asks of one window, by user action: each action is an id that grows
// with every input event the window has seen (a key or button pressed).
class ExternalOpens {
 public:
  OpenVerdict ask(std::uint64_t action);

 private:
  std::uint64_t action_ = 0;
  unsigned asked_ = 0;
};

}  // namespace shell
