/*
 * Turns key chords and mouse buttons into shell actions, and decides when the shell acts, which
 * history entries may be entered, how a close begins and what the next zoom level is. The
 * functions keep no state: the current zoom level and what the window shows come in as arguments.
 */
#include "web_app/shortcuts.hpp"

#include <algorithm>

namespace shell {
namespace {

bool is_letter(const KeyChord& chord, char lower) {
  // The size check keeps an empty key from being indexed and names such as "F5" from matching by
  // their first character.
  return chord.key.size() == 1 && (chord.key[0] == lower || chord.key[0] == lower - 'a' + 'A');
}

// Ctrl with a key, Alt and the system key not held.
ShellAction ctrl_action(const KeyChord& chord) {
  // Tested before Shift is looked at, so Ctrl+Shift+R reloads too, while Ctrl+Shift+F and
  // Ctrl+Shift+P do nothing here.
  if (is_letter(chord, 'r')) return ShellAction::reload;
  if (chord.shift) {
    // Shift+Ctrl+= gives "+" on most layouts: zoom in all the same.
    return chord.key == "+" ? ShellAction::zoom_in : ShellAction::none;
  }
  if (is_letter(chord, 'f')) return ShellAction::find;
  if (is_letter(chord, 'p')) return ShellAction::print;
  if (chord.key == "+" || chord.key == "=") return ShellAction::zoom_in;
  if (chord.key == "-") return ShellAction::zoom_out;
  if (chord.key == "0") return ShellAction::zoom_reset;
  return ShellAction::none;
}

}  // namespace

ShellAction key_action(const KeyChord& chord) {
  if (chord.meta) return ShellAction::none;
  // Returns in either case, so a Ctrl chord never reaches the plain keys below: Ctrl+F5 gives
  // none.
  if (chord.ctrl) return chord.alt ? ShellAction::none : ctrl_action(chord);
  if (chord.alt) {
    if (chord.shift) return ShellAction::none;
    if (chord.key == "ArrowLeft") return ShellAction::back;
    if (chord.key == "ArrowRight") return ShellAction::forward;
    return ShellAction::none;
  }
  if (chord.key == "F5") return ShellAction::reload;
  if (chord.key == "F3") return chord.shift ? ShellAction::find_previous : ShellAction::find_next;
  return ShellAction::none;
}

ShellAction button_action(unsigned button) {
  switch (button) {
    case 8:
      return ShellAction::back;
    case 9:
      return ShellAction::forward;
    default:
      return ShellAction::none;
  }
}

bool shell_acts(KeyMoment moment, Showing showing) {
  // For a given `showing` exactly one moment answers true, so a backend asking at both acts once.
  const bool page_first = showing == Showing::web_page;
  return moment == (page_first ? KeyMoment::page_passed : KeyMoment::pressed);
}

bool may_step_history(const AssetOrigin& assets, std::string_view address) {
  return !address.empty() && !asset_request_path(assets, address);
}

CloseStep user_close(Showing showing) {
  return showing == Showing::no_process ? CloseStep::close_now : CloseStep::ask_page;
}

double zoom_after(ShellAction action, double level) {
  switch (action) {
    case ShellAction::zoom_in:
      // Steps are ratios, not fixed amounts: 1.0 goes to 1.1, then 1.21, and 4.8 stops at 5.0.
      return std::min(level * 1.1, 5.0);
    case ShellAction::zoom_out:
      return std::max(level / 1.1, 0.2);
    case ShellAction::zoom_reset:
      return 1.0;
    default:
      return level;
  }
}

}  // namespace shell
