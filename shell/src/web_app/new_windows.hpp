// A page's requests for a new window: which open as a window of the client
// (in the main window's session, keeping window.opener), which go to the
// user's browser or mail program, which are dropped, and when.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "shell/url.hpp"

namespace shell {

// Whether a request for a new window came from a user action (a click on a
// link, a script answering one) or from a script on its own, which never
// opens anything: a page cannot fill the browser with tabs.
enum class Initiator { user, script };

// The address to hand to the user's default browser (or mail program) for a
// page's request for a new window, in its parsed, serialised form; nothing
// when no user action asked for it, when the address does not parse or when
// its scheme is not http, https or mailto.
std::optional<std::string> browser_address(std::string_view requested, Initiator initiator);

// A page's request for a new window, as the engine reports it.
struct NewWindowRequest {
  // The address the new page is to load; empty or "about:blank" for an empty
  // window (window.open() that the opener fills or navigates afterwards).
  std::string_view address;
  // The opener's document address; only its origin counts.
  std::string_view opener;
  // The new page keeps window.opener (no noopener or noreferrer; a link with
  // target=_blank has none unless it says rel=opener).
  bool keeps_opener = false;
  // Window features were given (a size, a place, bars turned off): a popup
  // rather than a tab.
  bool popup = false;
  Initiator initiator = Initiator::script;
};

// Where such a request goes:
//   - client_window: a window of the client, in the main window's session,
//     keeping window.opener: the web application's own origin, an empty
//     window opened by a web page, and a popup that keeps its opener on any
//     web origin (sign-in flows post their token back through it);
//   - browser: the user's default browser or mail program (`address`, as
//     browser_address gives it): a page of another origin without an opener,
//     or one that is no popup, and mailto addresses;
//   - nothing: other schemes, a request no user action started, and a
//     window beyond kMostNewWindows (`said`: a notice says so, once).
// `open_windows` counts the client's windows opened this way that are open.
inline constexpr std::size_t kMostNewWindows = 8;
struct NewWindowAnswer {
  enum class Place { client_window, browser, nothing } place = Place::nothing;
  std::string address;  // client_window: what it loads ("about:blank" for an empty one); browser: what goes out
  bool said = false;    // nothing: the drop is one the user hears of
  bool operator==(const NewWindowAnswer&) const = default;
};
NewWindowAnswer new_window(const NewWindowRequest& request, const std::optional<Url>& web_app,
                           std::size_t open_windows);

inline constexpr std::string_view kTooManyWindowsText =
    "The page asked for more windows than can be open at once; the request was dropped";

// A click on a link that loads in the same window opens a new one instead
// (as if the link had target=_blank, so without an opener) with the middle
// button, or with Ctrl or Shift held.
enum class ClickButton { none, primary, middle, secondary };
bool click_opens_new_window(ClickButton button, bool ctrl, bool shift);

// Whether a download that starts in a window empties it: a window a page
// opened (`opened_by_page`) that has shown no document of its own yet
// (`shown`, the address of the last document it committed: empty, or
// about:blank, the empty window its opener never filled) was opened only
// for the download (a target=_blank link to a file, window.open of a
// download's address). Such a window closes again, and the download's
// notices show in its opener's window. A window that shows a page keeps
// the download, as the main window does.
bool download_empties_window(bool opened_by_page, std::string_view shown);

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

// One press of a key or a mouse button as the window system reports it:
// its time (the window system's clock, in ms), and the key's hardware code
// or the button's number.
struct Press {
  enum class Device { key, button } device;
  std::uint32_t time;
  unsigned code;
};

// Which presses are user actions of their own. The engine hands a key the
// page did not take through the view a second time, with the same time and
// code, once the page has answered (keys typed quickly may come between):
// that is the same key, counted once. Each press of a button counts, the
// second of a double click too (the page gets a mousedown for each, and a
// browser takes each as the user's).
class PressCount {
 public:
  // Whether `press` is a new user action; it is remembered either way.
  bool counts(const Press& press);

 private:
  std::deque<Press> keys_;  // the last few keys, newest last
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
  // An address asked to go out at `now` (to another program, or into a
  // window of the client: one per user action either way).
  OpenVerdict ask(std::chrono::milliseconds now);
  // A request dropped for another reason (too many windows): said as a
  // drop of a burst is, once until the next open.
  OpenVerdict refuse();

 private:
  UserActions actions_;
  bool said_ = false;  // a drop has been said since the last open
};

}  // namespace shell
