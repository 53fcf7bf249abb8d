// What the client adds to a page beside the web application's own means:
// the find bar's count of matches and the languages spelling is checked in.
// Pure rules, the same on every platform.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace shell {

// ---------------------------------------------------------------- find in page

// How the find bar got to its current match.
enum class FindStep {
  first,     // the first step on the text typed: the first match from the start
  next,      // Enter, F3
  previous,  // Shift+Enter, Shift+F3
};

// Which match of how many the find bar shows. The engine says how many
// matches there are and that it moved; which one is current is counted
// here, wrapping at either end.
//
// What is typed into the bar is only counted: going to a match selects it
// in the page, and a page that watches its selection would read the text
// letter by letter. No match is current until the user steps to one
// (Enter, F3), and typing again counts again.
class FindMatches {
 public:
  // The engine counted the text typed `total` times in the page; no match
  // is current.
  void counted(unsigned total) {
    current_ = 0;
    total_ = total;
  }
  // The engine found the text after `step`, `total` times in the page.
  void found(FindStep step, unsigned total);
  // The text is not in the page (or the field was emptied).
  void not_found() { current_ = total_ = 0; }

  [[nodiscard]] unsigned current() const { return current_; }
  [[nodiscard]] unsigned total() const { return total_; }

 private:
  unsigned current_ = 0;  // 1-based; 0 without a match
  unsigned total_ = 0;
};

// The find bar's count: "3 of 12"; "12 matches" (or "1 match") while none
// is current; "No matches" without one.
std::string find_count_text(unsigned current, unsigned total);

// ---------------------------------------------------------------- spelling

// The fallback language when none of the user's has a dictionary.
inline constexpr std::string_view kFallbackSpellingLanguage = "en_US";

// The languages to check spelling in, in the user's order: the locale names
// (as the C library's locale variables give them, "de_CH.UTF-8@euro", "de",
// "C") without codeset and modifier, each once, and only those for which
// `dictionaries` holds a dictionary ("de_CH"); "C" and "POSIX" are no
// language. When none is left, en_US if it has a dictionary; else nothing,
// and spelling is not checked.
std::vector<std::string> spelling_languages(const std::vector<std::string>& locale_names,
                                            const std::vector<std::string>& dictionaries);

}  // namespace shell
