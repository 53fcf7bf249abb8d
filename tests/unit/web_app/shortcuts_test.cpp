#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "web_app/shortcuts.hpp"

namespace shell {
namespace {

// ---------------------------------------------------------------- which key means what

struct KeyCase {
  const char* name;
  KeyChord chord;
  ShellAction action;
  friend void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }
};

KeyChord ctrl(std::string key, bool shift = false) { return {.key = std::move(key), .ctrl = true, .shift = shift}; }
KeyChord alt(std::string key) { return {.key = std::move(key), .alt = true}; }
KeyChord plain(std::string key, bool shift = false) { return {.key = std::move(key), .shift = shift}; }

class KeyTable : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyTable, NamesTheShellsAction) { EXPECT_EQ(key_action(GetParam().chord), GetParam().action); }

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyTable,
    ::testing::Values(
        KeyCase{"F5", plain("F5"), ShellAction::reload},
        KeyCase{"ShiftF5", plain("F5", true), ShellAction::reload},
        KeyCase{"CtrlR", ctrl("r"), ShellAction::reload},
        KeyCase{"CtrlShiftR", ctrl("R", true), ShellAction::reload},
        KeyCase{"CtrlRWithCapsLock", ctrl("R"), ShellAction::reload},
        KeyCase{"CtrlF", ctrl("f"), ShellAction::find},
        KeyCase{"CtrlShiftFIsNotFind", ctrl("F", true), ShellAction::none},
        KeyCase{"F3", plain("F3"), ShellAction::find_next},
        KeyCase{"ShiftF3", plain("F3", true), ShellAction::find_previous},
        KeyCase{"CtrlP", ctrl("p"), ShellAction::print},
        KeyCase{"CtrlShiftPIsNotPrint", ctrl("P", true), ShellAction::none},
        KeyCase{"AltLeft", alt("ArrowLeft"), ShellAction::back},
        KeyCase{"AltRight", alt("ArrowRight"), ShellAction::forward},
        KeyCase{"AltShiftLeftIsNotBack", {.key = "ArrowLeft", .shift = true, .alt = true}, ShellAction::none},
        KeyCase{"LeftAloneIsThePages", plain("ArrowLeft"), ShellAction::none},
        KeyCase{"CtrlLeftIsThePages", ctrl("ArrowLeft"), ShellAction::none},
        KeyCase{"CtrlPlus", ctrl("+"), ShellAction::zoom_in},
        KeyCase{"CtrlShiftPlus", ctrl("+", true), ShellAction::zoom_in},
        KeyCase{"CtrlEquals", ctrl("="), ShellAction::zoom_in},
        KeyCase{"CtrlMinus", ctrl("-"), ShellAction::zoom_out},
        KeyCase{"CtrlZero", ctrl("0"), ShellAction::zoom_reset},
        KeyCase{"CtrlAltRIsNotReload", {.key = "r", .ctrl = true, .alt = true}, ShellAction::none},
        KeyCase{"MetaRIsNotReload", {.key = "r", .ctrl = true, .meta = true}, ShellAction::none},
        KeyCase{"PlainLetter", plain("r"), ShellAction::none},
        KeyCase{"CtrlWIsNotTaken", ctrl("w"), ShellAction::none},
        KeyCase{"OtherFunctionKey", plain("F4"), ShellAction::none},
        KeyCase{"AltF4IsTheWindowManagers", alt("F4"), ShellAction::none}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Buttons, BackAndForwardAreTheMousesEighthAndNinth) {
  EXPECT_EQ(button_action(8), ShellAction::back);
  EXPECT_EQ(button_action(9), ShellAction::forward);
  for (unsigned other : {1U, 2U, 3U, 4U, 5U, 6U, 7U, 10U}) EXPECT_EQ(button_action(other), ShellAction::none) << other;
}

// ---------------------------------------------------------------- who has the key first

struct MomentCase {
  const char* name;
  KeyMoment moment;
  Showing showing;
  bool acts;
  friend void PrintTo(const MomentCase& c, std::ostream* os) { *os << c.name; }
};

class MomentTable : public ::testing::TestWithParam<MomentCase> {};

TEST_P(MomentTable, ActsOnceAtTheRightMoment) {
  EXPECT_EQ(shell_acts(GetParam().moment, GetParam().showing), GetParam().acts);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, MomentTable,
    ::testing::Values(MomentCase{"WebPageHasItFirst", KeyMoment::pressed, Showing::web_page, false},
                      MomentCase{"WebPageLetItPass", KeyMoment::page_passed, Showing::web_page, true},
                      MomentCase{"ShellPageAtOnce", KeyMoment::pressed, Showing::shell_page, true},
                      MomentCase{"ShellPageNotTwice", KeyMoment::page_passed, Showing::shell_page, false},
                      MomentCase{"NoProcessAtOnce", KeyMoment::pressed, Showing::no_process, true},
                      MomentCase{"NoProcessNotTwice", KeyMoment::page_passed, Showing::no_process, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- history, close, zoom

TEST(History, NeverStepsOntoTheShellsPages) {
  const AssetOrigin assets{.scheme = "app", .host = "localhost"};
  EXPECT_TRUE(may_step_history(assets, "http://localhost:3001/"));
  EXPECT_TRUE(may_step_history(assets, "http://localhost:3001/#two"));
  EXPECT_TRUE(may_step_history(assets, "https://example.com/app://localhost/"));
  EXPECT_FALSE(may_step_history(assets, "app://localhost/"));
  EXPECT_FALSE(may_step_history(assets, "app://localhost/index.html"));
  EXPECT_FALSE(may_step_history(assets, "APP://LOCALHOST/"));
  EXPECT_FALSE(may_step_history(assets, ""));  // no entry
}

TEST(Close, AsksThePageUnlessItCannotAnswer) {
  EXPECT_EQ(user_close(Showing::web_page), CloseStep::ask_page);
  EXPECT_EQ(user_close(Showing::shell_page), CloseStep::ask_page);
  EXPECT_EQ(user_close(Showing::no_process), CloseStep::close_now);
}

TEST(Zoom, StepsWithinItsLimits) {
  EXPECT_DOUBLE_EQ(zoom_after(ShellAction::zoom_in, 1.0), 1.1);
  EXPECT_DOUBLE_EQ(zoom_after(ShellAction::zoom_out, 1.1), 1.0);
  EXPECT_DOUBLE_EQ(zoom_after(ShellAction::zoom_in, 4.9), 5.0);
  EXPECT_DOUBLE_EQ(zoom_after(ShellAction::zoom_out, 0.21), 0.2);
  EXPECT_DOUBLE_EQ(zoom_after(ShellAction::zoom_reset, 3.0), 1.0);
  EXPECT_DOUBLE_EQ(zoom_after(ShellAction::reload, 3.0), 3.0);
}

}  // namespace
}  // namespace shell
