// What goes out of one web view's page, as its Rules count it: one open per
// user action, the first drop after an open said, for the engine whose user
// actions come as presses (WebKit) and the one that says of each request
// whether a user action asked (WebView2).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "view/rules.hpp"
#include "table.hpp"

namespace shell::view {
namespace {

// An event at `at_ms`, and its answer: "open", "drop", "say <notice>"; for
// a press whether it counted ("action" or "").
struct Event {
  enum class Kind { key, button, ask, user_asks, script_asks, window_dropped, bound_dropped } kind;
  long at_ms;
  std::string answer;
  std::uint32_t time = 0;  // a press: the window system's time, and its code
  unsigned code = 0;
};

Event key(long at_ms, std::uint32_t time, unsigned code, std::string answer) {
  return {Event::Kind::key, at_ms, std::move(answer), time, code};
}
Event button(long at_ms, std::uint32_t time, std::string answer) {
  return {Event::Kind::button, at_ms, std::move(answer), time, 1};
}
Event ask(long at_ms, std::string answer) { return {Event::Kind::ask, at_ms, std::move(answer), 0, 0}; }
Event user_asks(long at_ms, std::string answer) { return {Event::Kind::user_asks, at_ms, std::move(answer), 0, 0}; }
Event script_asks(long at_ms, std::string answer) {
  return {Event::Kind::script_asks, at_ms, std::move(answer), 0, 0};
}
Event window_dropped(std::string answer) { return {Event::Kind::window_dropped, 0, std::move(answer), 0, 0}; }
Event bound_dropped(std::string answer) { return {Event::Kind::bound_dropped, 0, std::move(answer), 0, 0}; }

using Case = Table<Event>;

std::string described(const OpenAnswer& answer) {
  if (answer.go) return answer.notice.empty() ? "open" : "?";
  if (answer.notice == kOpensDroppedText) return "say burst";
  if (answer.notice == kTooManyWindowsText) return "say too many";
  return answer.notice.empty() ? "drop" : "?";
}

class OpensTable : public testing::TestWithParam<Case> {};

TEST_P(OpensTable, OneOpenPerUserAction) {
  Rules rules({"http", "vanto.localhost"}, *parse_url("http://localhost:3001/"), "Vanto");
  int n = 0;
  for (const Event& e : GetParam().steps) {
    const std::chrono::milliseconds at{e.at_ms};
    std::string got;
    switch (e.kind) {
      case Event::Kind::key:
      case Event::Kind::button: {
        const Press press{e.kind == Event::Kind::key ? Press::Device::key : Press::Device::button, e.time, e.code};
        got = rules.pressed(press, at) ? "action" : "";
        break;
      }
      case Event::Kind::ask: got = described(rules.may_open(at)); break;
      case Event::Kind::user_asks: got = described(rules.may_open(at, Initiator::user)); break;
      case Event::Kind::script_asks: got = described(rules.may_open(at, Initiator::script)); break;
      case Event::Kind::window_dropped: got = described(rules.window_dropped(false)); break;
      case Event::Kind::bound_dropped: got = described(rules.window_dropped(true)); break;
    }
    EXPECT_EQ(got, e.answer) << "event " << n;
    ++n;
  }
}

INSTANTIATE_TEST_SUITE_P(
    ViewOpens, OpensTable,
    testing::Values(
        // WebKit: presses are the user's actions.
        Case{"WebkitABurstFromOneClickOpensOneAndSaysSoOnce",
             {button(0, 100, "action"), ask(10, "open"), ask(11, "say burst"), ask(12, "drop"),
              button(500, 600, "action"), ask(510, "open"), ask(511, "say burst")}},
        Case{"WebkitAKeyTheEngineHandsBackIsOneAction",
             {key(0, 100, 36, "action"), key(5, 100, 36, ""), ask(10, "open"), ask(11, "say burst")}},
        Case{"WebkitAnActionLastsItsLifetime",
             {button(0, 100, "action"), ask(10'001, "say burst"), button(20'000, 20'100, "action"),
              ask(29'000, "open")}},
        Case{"WebkitTheBoundOnWindowsIsSaidOnceUntilTheNextOpen",
             {bound_dropped("say too many"), bound_dropped("drop"), button(0, 100, "action"), ask(1, "open"),
              bound_dropped("say too many"), window_dropped("drop")}},
        // WebView2: the engine says of each request.
        Case{"Webview2AScriptOnItsOwnIsDroppedQuietly",
             {script_asks(0, "drop"), script_asks(1, "drop"), window_dropped("drop")}},
        Case{"Webview2TheRestOfABurstAfterAnOpenIsSaidOnce",
             {user_asks(0, "open"), script_asks(1, "say burst"), script_asks(2, "drop"), user_asks(3, "open"),
              window_dropped("say burst"), window_dropped("drop")}},
        Case{"Webview2EachUserActionOpensOne",
             {user_asks(0, "open"), user_asks(1, "open"), script_asks(2, "say burst"), bound_dropped("drop"),
              user_asks(3, "open"), bound_dropped("say too many")}}),
    TableName());

}  // namespace
}  // namespace shell::view
