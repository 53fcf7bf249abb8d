// The window's keys and buttons, and its close: which key means what, when
// the shell acts on it rather than the page, where history keys may go, and
// what a close by the user does first. Pure rules, the same on every
// platform: a backend names the key as the page's keydown does and carries
// out the answer.
#pragma once

#include <string>
#include <string_view>

#include "serving/origin_rules.hpp"

namespace shell {

// A key as a page's keydown names it (KeyboardEvent.key: "F5", "r", "R",
// "ArrowLeft", "+"), with the modifiers held.
struct KeyChord {
  std::string key;
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
  bool meta = false;
};

// What the shell does for a key or a button.
enum class ShellAction {
  none,           // nothing: the key is the page's alone
  reload,         // F5, Ctrl+R (with or without Shift)
  find,           // Ctrl+F: the find bar
  find_next,      // F3, while the find bar is open
  find_previous,  // Shift+F3, while the find bar is open
  print,          // Ctrl+P: the engine's print dialog
  back,           // Alt+Left, the mouse's back button
  forward,        // Alt+Right, the mouse's forward button
  zoom_in,        // Ctrl +, Ctrl = (where the window enables zoom keys)
  zoom_out,       // Ctrl -
  zoom_reset,     // Ctrl 0
};

ShellAction key_action(const KeyChord& chord);

// A mouse button as the X server and GDK number them (8: back, 9: forward).
ShellAction button_action(unsigned button);

// What the window's web view shows when a key comes.
enum class Showing {
  web_page,    // a page of the web, the web application's or another origin's
  shell_page,  // one of the shell's own pages: the loader, the offline page, the failure page
  no_process,  // the page's web process has gone or does not respond
};

// When the shell may act on a key that means something to it.
enum class KeyMoment {
  pressed,      // the key has just been pressed, before the page has it
  page_passed,  // the page's keydown has ended without preventDefault()
};

// A web page gets every key first, as in a browser: the shell acts only on
// what the page let pass. The shell's own pages, and a page whose process
// is gone (which would never answer), leave the key to the shell at once.
bool shell_acts(KeyMoment moment, Showing showing);

// Whether the history may step to the entry at `address` (Back, Forward):
// never onto one of the shell's own pages (the loader), which would start
// the application again over the page the user was on.
bool may_step_history(const AssetOrigin& assets, std::string_view address);

// What a close the user asked for (the window manager's close) does first.
enum class CloseStep {
  ask_page,   // the page's beforeunload runs, and the engine's question decides
  close_now,  // a page whose process is gone or does not respond cannot ask
};
CloseStep user_close(Showing showing);

// The zoom level after a zoom key: a tenth up or down, within 20 % to 500 %.
double zoom_after(ShellAction action, double level);

// The leave question's words: the shell's own, whatever the page set as its
// beforeunload text, so that a page can never talk the user into a choice.
inline constexpr std::string_view kLeaveQuestion = "Leave this page?";
inline constexpr std::string_view kLeaveDetail = "Changes you made may not be saved.";
inline constexpr std::string_view kLeaveButton = "_Leave";
inline constexpr std::string_view kStayButton = "_Stay";

}  // namespace shell
