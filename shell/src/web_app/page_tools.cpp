/*
 * Tracks which match on a page is current, words that position for display, and picks spelling
 * languages from locale names. A step moves from the position the last count or step left, so
 * calls must arrive in the order the engine reports them.
 */
#include "web_app/page_tools.hpp"

#include <algorithm>

namespace shell {

void FindMatches::found(FindStep step, unsigned total) {
  if (total == 0) return not_found();
  switch (step) {
    case FindStep::first:
      current_ = 1;
      break;
    case FindStep::next:
      // With 3 matches, 3 goes to 1; `>=` also wraps when the count fell below the current match.
      // From 0, the next is 1.
      current_ = current_ >= total ? 1 : current_ + 1;
      break;
    case FindStep::previous:
      // From nothing, or past a count that shrank, backwards is the last.
      current_ = current_ <= 1 || current_ > total ? total : current_ - 1;
      break;
  }
  total_ = total;
}

std::string find_count_text(unsigned current, unsigned total) {
  if (total == 0) return "No matches";
  if (current == 0) return std::to_string(total) + (total == 1 ? " match" : " matches");
  // A position past the total is shown as the last: 5 of 3 reads "3 of 3".
  current = std::min(current, total);
  return std::to_string(current) + " of " + std::to_string(total);
}

std::vector<std::string> spelling_languages(const std::vector<std::string>& locale_names,
                                            const std::vector<std::string>& dictionaries) {
  auto has_dictionary = [&](std::string_view name) {
    return std::find(dictionaries.begin(), dictionaries.end(), name) != dictionaries.end();
  };
  std::vector<std::string> languages;
  for (std::string_view name : locale_names) {
    // Without "." or "@" the search gives npos and the whole name stays.
    name = name.substr(0, name.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") continue;
    if (!has_dictionary(name)) continue;
    if (std::find(languages.begin(), languages.end(), name) != languages.end()) continue;
    languages.emplace_back(name);
  }
  if (languages.empty() && has_dictionary(kFallbackSpellingLanguage)) {
    languages.emplace_back(kFallbackSpellingLanguage);
  }
  return languages;
}

}  // namespace shell
