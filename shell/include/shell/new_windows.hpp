// A page's requests for a new window: nothing ever opens a second window
// inside the client; what goes to the user's browser or mail program, and
// when.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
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

// The user's actions (each key or button pressed) that something a page
// asks for may claim, one thing per action: the engine may ask a moment
// after later actions (a link's new window comes asynchronously), so a
// claim takes the oldest action not yet used, within kActionLifetime,
// rather than the latest.
inline constexpr std::chrono::milliseconds kActionLifetime{10000};
inline constexpr std::size_t kMostActionsKept = 4;  // a page cannot save up more than this

class UserActions {
 public:
  // A key or button pressed at `now`.
  void add(std::chrono::milliseconds now);
  // Whether an unused action is left at `now`; it is used up.
  bool take(std::chrono::milliseconds now);

 private:
  std::deque<std::chrono::milliseconds> unused_;  // oldest first
};

// Addresses handed to another program (the default browser, the mail
// program): at most one per user action (UserActions), so that a page
// cannot flood the user's browser from one click. An ask with no action
// left is dropped, and the first drop after an open is said (drop_and_say),
// the rest quietly.
enum class OpenVerdict { open, drop_and_say, drop };

// What the notice of a drop says.
inline constexpr std::string_view kOpensDroppedText =
    "The page asked to open more than one address at once; only the first was opened";

class ExternalOpens {
 public:
  // A key or button pressed at `now`.
  void user_action(std::chrono::milliseconds now) { actions_.add(now); }
  // An address asked to go out at `now`.
  OpenVerdict ask(std::chrono::milliseconds now);

 private:
  UserActions actions_;
  bool said_ = false;  // a drop has been said since the last open
};

}  // namespace shell
