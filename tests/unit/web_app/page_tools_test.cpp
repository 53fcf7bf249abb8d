#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "web_app/page_tools.hpp"

namespace shell {
namespace {

// ---------------------------------------------------------------- find in page

struct Step {
  std::optional<FindStep> step;  // nothing: the text was typed, and only counted
  unsigned total;  // what the engine counted; 0: not found
  const char* shown;
};

struct FindCase {
  const char* name;
  std::vector<Step> steps;
  friend void PrintTo(const FindCase& c, std::ostream* os) { *os << c.name; }
};

class FindTable : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindTable, CountsTheCurrentMatch) {
  FindMatches matches;
  int i = 0;
  for (const Step& s : GetParam().steps) {
    if (!s.step) {
      matches.counted(s.total);
    } else if (s.total == 0) {
      matches.not_found();
    } else {
      matches.found(*s.step, s.total);
    }
    EXPECT_EQ(find_count_text(matches.current(), matches.total()), s.shown) << "step " << i;
    ++i;
  }
}

using S = FindStep;
constexpr std::nullopt_t typed = std::nullopt;
INSTANTIATE_TEST_SUITE_P(
    Steps, FindTable,
    ::testing::Values(
        FindCase{"typed", {{S::first, 12, "1 of 12"}}},
        FindCase{"no match", {{S::first, 0, "No matches"}}},
        FindCase{"forward wraps", {{S::first, 3, "1 of 3"}, {S::next, 3, "2 of 3"}, {S::next, 3, "3 of 3"},
                                    {S::next, 3, "1 of 3"}}},
        FindCase{"backward wraps", {{S::first, 3, "1 of 3"}, {S::previous, 3, "3 of 3"},
                                     {S::previous, 3, "2 of 3"}}},
        FindCase{"a single match stays", {{S::first, 1, "1 of 1"}, {S::next, 1, "1 of 1"},
                                           {S::previous, 1, "1 of 1"}}},
        FindCase{"typing more starts over", {{S::first, 12, "1 of 12"}, {S::next, 12, "2 of 12"},
                                              {S::next, 12, "3 of 12"}, {S::first, 4, "1 of 4"}}},
        FindCase{"typing a miss, then a hit", {{S::first, 2, "1 of 2"}, {S::first, 0, "No matches"},
                                                {S::first, 5, "1 of 5"}}},
        FindCase{"the page shrank under the count", {{S::first, 9, "1 of 9"}, {S::previous, 9, "9 of 9"},
                                                      {S::next, 4, "1 of 4"}}},
        FindCase{"backwards past a shrunk count", {{S::first, 9, "1 of 9"}, {S::previous, 9, "9 of 9"},
                                                    {S::previous, 4, "4 of 4"}}},
        FindCase{"stepping from nothing", {{S::first, 0, "No matches"}, {S::previous, 6, "6 of 6"}}},
        // What is typed is only counted, until the user steps to a match.
        FindCase{"typed text is counted, no match current", {{typed, 12, "12 matches"}}},
        FindCase{"one match counted", {{typed, 1, "1 match"}}},
        FindCase{"typed text not in the page", {{typed, 0, "No matches"}}},
        FindCase{"Enter after typing goes to the first", {{typed, 3, "3 matches"}, {S::first, 3, "1 of 3"},
                                                           {S::next, 3, "2 of 3"}}},
        FindCase{"Shift+Enter after typing goes to the last", {{typed, 6, "6 matches"}, {S::previous, 6, "6 of 6"}}},
        FindCase{"typing after a step counts again", {{typed, 12, "12 matches"}, {S::first, 12, "1 of 12"},
                                                       {S::next, 12, "2 of 12"}, {typed, 4, "4 matches"}}}));

TEST(FindCountText, KeepsTheCurrentWithinTheCount) {
  EXPECT_EQ(find_count_text(0, 7), "7 matches");
  EXPECT_EQ(find_count_text(1, 7), "1 of 7");
  EXPECT_EQ(find_count_text(9, 7), "7 of 7");
  EXPECT_EQ(find_count_text(3, 0), "No matches");
}

// ---------------------------------------------------------------- spelling

struct SpellingCase {
  const char* name;
  std::vector<std::string> locale;
  std::vector<std::string> dictionaries;
  std::vector<std::string> expected;
  friend void PrintTo(const SpellingCase& c, std::ostream* os) { *os << c.name; }
};

class SpellingTable : public ::testing::TestWithParam<SpellingCase> {};

TEST_P(SpellingTable, PicksTheLanguages) {
  EXPECT_EQ(spelling_languages(GetParam().locale, GetParam().dictionaries), GetParam().expected);
}

using V = std::vector<std::string>;
INSTANTIATE_TEST_SUITE_P(
    Locales, SpellingTable,
    ::testing::Values(
        SpellingCase{"the locale's own", V{"de_DE.UTF-8", "de_DE", "de.UTF-8", "de", "C"}, V{"de_DE", "en_US"},
                     V{"de_DE"}},
        SpellingCase{"several, in the user's order", V{"fr_FR.UTF-8", "fr_FR", "fr", "de_DE", "de", "C"},
                     V{"de_DE", "en_US", "fr_FR"}, V{"fr_FR", "de_DE"}},
        SpellingCase{"a language without a dictionary is skipped", V{"pt_BR.UTF-8", "pt_BR", "pt", "de_DE", "C"},
                     V{"de_DE", "en_US"}, V{"de_DE"}},
        SpellingCase{"none with a dictionary: en_US", V{"en_GB.UTF-8", "en_GB", "en", "C"}, V{"en_US"},
                     V{"en_US"}},
        SpellingCase{"the C locale: en_US", V{"C"}, V{"en_US", "de_DE"}, V{"en_US"}},
        SpellingCase{"POSIX and empty names are no language", V{"POSIX", "", "C.UTF-8"}, V{"en_US"}, V{"en_US"}},
        SpellingCase{"no dictionary at all: nothing", V{"de_DE.UTF-8", "de_DE", "C"}, V{}, V{}},
        SpellingCase{"without en_US the fallback is nothing", V{"pt_BR", "C"}, V{"de_DE"}, V{}},
        SpellingCase{"the modifier goes", V{"ca_ES.UTF-8@valencia", "ca_ES@valencia", "ca_ES", "C"}, V{"ca_ES"},
                     V{"ca_ES"}},
        SpellingCase{"a language alone, when its dictionary is named so", V{"eo.UTF-8", "eo", "C"},
                     V{"eo", "en_US"}, V{"eo"}},
        SpellingCase{"each once", V{"en_US.UTF-8", "en_US", "en_US.utf8", "en", "C"}, V{"en_US"}, V{"en_US"}}));

}  // namespace
}  // namespace shell
