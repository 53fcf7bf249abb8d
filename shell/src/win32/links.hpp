// Requests for a new window (a link with target=_blank, window.open) never
// open a second window in the client, and a navigation of the window to an
// address that is not on the web (a same-window mailto: link, a script
// setting location to one) never replaces its page. Web and mail addresses
// a user action asked for go to the user's default browser or mail program,
// at most one per user action (the runtime's word for it: IsUserInitiated),
// launched on a thread of their own so that the window never waits for
// them; the rest of a burst is dropped and said once in the window's
// notice. Everything else is ignored, as requests no user action started
// are: a page cannot fill the browser with tabs.
#pragma once

#include <chrono>
#include <string>

namespace shell::win32 {

// Hands `address` (the core's parsed, serialised form of an allowed
// scheme) to the program the user's settings associate with its scheme, on
// a thread of its own; returns at once.
void launch_outside(std::string address);

// Waits until the launches under way have been handed over, at most
// `longest`: the process ending would cut them off.
void wait_for_launches(std::chrono::milliseconds longest);

}  // namespace shell::win32
