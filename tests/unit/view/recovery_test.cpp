// A web view's page process as its Rules follow it: failures counted per
// view, the page again or the web application in place of another origin's
// page, the failure page, and the origin bar's way back, which always lands.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "serving/pages.hpp"
#include "view/rules.hpp"
#include "table.hpp"

namespace shell::view {
namespace {

const AssetOrigin kAssets{"http", "vanto.localhost"};
constexpr const char* kApp = "http://localhost:3001/";
constexpr const char* kOther = "http://127.0.0.2:3002/loop";

// An event, and the answer it gets, as described(): "" for nothing, "reload",
// "load <address>", "failure page for <address>", "end process",
// "ask <text>"; for a commit, whether the failure page is shown then.
struct Step {
  enum class Kind { commit, start, ended, hangs, back, deadline, leave } kind;
  std::string uri;  // commit, start: the document; ended: the web view's address
  long at_ms = 0;   // ended
  bool responsive = true;  // back
  std::string answer;
};

Step commit(std::string uri, std::string failure_page_shown = "") {
  return {Step::Kind::commit, std::move(uri), 0, true, std::move(failure_page_shown)};
}
Step start(std::string uri) { return {Step::Kind::start, std::move(uri), 0, true, ""}; }
Step ended(long at_ms, std::string answer, std::string address = kApp) {
  return {Step::Kind::ended, std::move(address), at_ms, true, std::move(answer)};
}
Step hangs(std::string answer) { return {Step::Kind::hangs, "", 0, true, std::move(answer)}; }
Step back(bool responsive, std::string answer) { return {Step::Kind::back, "", 0, responsive, std::move(answer)}; }
Step deadline(std::string answer) { return {Step::Kind::deadline, "", 0, true, std::move(answer)}; }
Step leave() { return {Step::Kind::leave, "", 0, true, ""}; }

using Case = Table<Step>;

std::string described(const ProcessAnswer& answer) {
  using K = ProcessAnswer::Kind;
  switch (answer.kind) {
    case K::nothing: return "";
    case K::reload: return "reload";
    case K::load: return "load " + answer.address;
    case K::failure_page:
      EXPECT_EQ(answer.page->address, kAssets.serialize() + std::string(kProcessFailedPage));
      return "failure page for " + answer.page->stands_for;
    case K::end_process: return "end process";
    case K::ask: return "ask " + answer.text;
  }
  return "?";
}

class ProcessTable : public testing::TestWithParam<Case> {};

TEST_P(ProcessTable, AnswersEachEventInTurn) {
  Rules rules(kAssets, GetParam().web_app ? std::optional<Url>(*parse_url(kApp)) : std::nullopt, "Vanto");
  int n = 0;
  for (const Step& step : GetParam().steps) {
    std::string got;
    switch (step.kind) {
      case Step::Kind::commit:
        rules.load_committed(step.uri, step.uri);
        rules.document_shown(step.uri, step.uri, true);
        got = rules.failure_page_shown() ? "failure page shown" : "";
        break;
      case Step::Kind::start: rules.load_started(kUnnamedLoad, step.uri); break;
      case Step::Kind::ended:
        got = described(rules.process_ended(std::chrono::milliseconds{step.at_ms}, step.uri));
        break;
      case Step::Kind::hangs: got = described(rules.process_hangs()); break;
      case Step::Kind::back: got = described(rules.back_to_web_app(step.responsive)); break;
      case Step::Kind::deadline: got = described(rules.return_deadline_passed()); break;
      case Step::Kind::leave: rules.leave_question_asked(); break;
    }
    EXPECT_EQ(got, step.answer) << "step " << n;
    ++n;
  }
}

INSTANTIATE_TEST_SUITE_P(
    ViewRecovery, ProcessTable,
    testing::Values(
        Case{"TheThirdFailureWithinAMinuteShowsTheFailurePage",
             {commit(kApp), ended(0, "reload"), ended(1'000, "reload"),
              ended(2'000, "failure page for http://localhost:3001/"),
              commit(kApp, "failure page shown"), commit(kApp),
              ended(62'001, "reload")}},
        Case{"AnotherOriginsPageGivesWayToTheWebApplication",
             {commit(kOther), ended(0, "load http://localhost:3001/"), commit(kApp), ended(1'000, "reload"),
              commit("http://vanto.localhost/index.html"), hangs("ask Vanto is not responding.")}},
        Case{"TheBarNamesWhoDoesNotRespond",
             {commit(kOther), hangs("ask http://127.0.0.2:3002 is not responding."), commit(kApp),
              hangs("ask Vanto is not responding.")}},
        Case{"TheFailurePageStandsForTheWebApplicationWhenTheViewIsAtNothing",
             {ended(0, "reload", ""), ended(1, "reload", ""), ended(2, "failure page for http://localhost:3001/", "")}},
        Case{"TheWayBackLoadsTheWebApplicationAndEndsAPageThatHoldsIt",
             {commit(kOther), back(true, "load http://localhost:3001/"), start(kOther),  // the page's own load
              hangs("end process"), deadline("end process"),
              ended(0, "load http://localhost:3001/"), commit(kApp), ended(1'000, "reload")}},
        Case{"TheWayBacksClockStopsOnceTheWebApplicationsLoadStarts",
             {commit(kOther), back(true, "load http://localhost:3001/"), start(kApp), deadline(""),
              hangs("ask http://127.0.0.2:3002 is not responding."),
              ended(0, "load http://localhost:3001/"),  // still on the way back: the user ended the page
              commit(kApp), ended(1'000, "reload")}},
        Case{"AnUnresponsivePageIsEndedAtOnceOnTheWayBack",
             {commit(kOther), back(false, "end process"), deadline(""), ended(0, "load http://localhost:3001/")}},
        Case{"TheLeaveQuestionStopsTheWayBack",
             {commit(kOther), back(true, "load http://localhost:3001/"), leave(), deadline(""),
              ended(0, "load http://localhost:3001/"), back(true, "load http://localhost:3001/"),
              deadline("end process")}},
        Case{"WithoutAWebApplicationThePageReloadsAndThereIsNoWayBack",
             {commit(kOther), back(true, ""), ended(0, "reload"), ended(1, "reload"),
              ended(2, "failure page for http://127.0.0.2:3002/loop", kOther), hangs("ask Vanto is not responding.")},
             false}),
    TableName());

TEST(ViewRecovery, TheProcessIsGoneUntilADocumentCommits) {
  Rules rules(kAssets, *parse_url(kApp), "Vanto");
  EXPECT_FALSE(rules.process_gone());
  rules.load_committed(kOther, kOther);
  rules.process_ended(std::chrono::milliseconds{0}, kOther);
  EXPECT_TRUE(rules.process_gone());
  rules.load_started(kUnnamedLoad, kApp);
  EXPECT_TRUE(rules.process_gone());
  rules.load_committed(kApp, kApp);
  EXPECT_FALSE(rules.process_gone());
  rules.back_to_web_app(false);  // ended on the way back: gone as well
  rules.process_ended(std::chrono::milliseconds{1}, kOther);
  EXPECT_TRUE(rules.process_gone());
}

TEST(ViewRecovery, EachWebViewCountsItsOwnFailures) {
  Rules one(kAssets, *parse_url(kApp), "Vanto");
  Rules two(kAssets, *parse_url(kApp), "Vanto");
  EXPECT_EQ(one.process_ended(std::chrono::milliseconds{0}, kApp).kind, ProcessAnswer::Kind::reload);
  EXPECT_EQ(one.process_ended(std::chrono::milliseconds{1}, kApp).kind, ProcessAnswer::Kind::reload);
  EXPECT_EQ(two.process_ended(std::chrono::milliseconds{2}, kApp).kind, ProcessAnswer::Kind::reload);
  EXPECT_EQ(one.process_ended(std::chrono::milliseconds{3}, kApp).kind, ProcessAnswer::Kind::failure_page);
  EXPECT_TRUE(one.process_ended(std::chrono::milliseconds{4}, kApp).failed);
}

}  // namespace
}  // namespace shell::view
