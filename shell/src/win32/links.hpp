// Requests for a new window (a link with target=_blank, window.open) never
// open a second window in the client: web and mail addresses go to the
// user's default browser or mail program, every other address is ignored.
// So are requests no user action started (a script's window.open on its
// own), as the Linux engine blocks them: a page cannot fill the browser
// with tabs.
#pragma once

#include <string_view>

namespace shell::win32 {

// Hands `requested` to the program the user's settings associate with its
// scheme, when the core allows it out (a user action asked for it; http,
// https, mailto); true when it was handed over.
bool open_outside(std::string_view requested, bool user_initiated);

}  // namespace shell::win32
