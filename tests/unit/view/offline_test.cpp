// The offline page and the certificate page as one web view's Rules keeps
// them, through the engine's load events: one table for both engines, the
// one that names its loads (WebView2's navigation ids) and the one that
// runs one at a time (WebKit).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "serving/pages.hpp"
#include "view/rules.hpp"
#include "table.hpp"
#include "web_app/certificate_page.hpp"

namespace shell::view {
namespace {

const AssetOrigin kAssets{"http", "vanto.localhost"};
constexpr const char* kApp = "http://localhost:3001/";
constexpr const char* kOther = "https://example.com/";

// Dereferences the parse result directly, so kApp has to stay an address that parse_url accepts.
Url web_app() { return *parse_url(kApp); }

// One event of the engine's, and what the window shows after it: "" for
// nothing of the shell's, "offline <countdown> <address>" or "certificate
// <address>" for the page standing in for that address.
struct Step {
  enum class Kind { start, off_web, commit, ok, fail } kind;
  // Commit steps leave this at kUnnamedLoad, as load_committed takes no load id.
  LoadId load = kUnnamedLoad;
  std::string uri;  // start, commit: the address; fail: the address the engine says failed
  LoadFailure failure = LoadFailure::other;
  unsigned problems = 0;
  std::string load_uri;  // fail: the address the engine says the load was for
  std::string shows;
};

// The {} value-initialises failure, which only fail steps read, so its value does not matter in
// the other builders.
Step start(LoadId load, std::string uri) { return {Step::Kind::start, load, std::move(uri), {}, 0, "", ""}; }
Step off_web(LoadId load) { return {Step::Kind::off_web, load, "", {}, 0, "", ""}; }
Step commit(std::string uri) { return {Step::Kind::commit, kUnnamedLoad, std::move(uri), {}, 0, "", ""}; }
// A load that ends well can still expect a page: after off_web(1), ok(1) expects the offline page.
Step ok(LoadId load, std::string shows = "") { return {Step::Kind::ok, load, "", {}, 0, "", std::move(shows)}; }
// The expected text comes before the addresses here, unlike the field order in Step. WebView2
// cases can then leave both addresses empty and name the load by its id alone.
Step fail(LoadId load, LoadFailure failure, std::string shows, std::string uri = "", std::string load_uri = "",
          unsigned problems = 0) {
  return {Step::Kind::fail, load, std::move(uri), failure, problems, std::move(load_uri), std::move(shows)};
}

using Case = Table<Step>;

// Cuts out the text between "&retry=" and "&name=", so an address holding "&retry=4&name=" gives
// "4". Both markers must be present, in that order.
std::string countdown(const std::string& address) {
  // 7 is the length of "&retry=", which puts from on the first digit.
  const std::size_t from = address.find("&retry=") + 7;
  return address.substr(from, address.find("&name=") - from);
}

// Also checks the page's full address, which the short string leaves out. These are EXPECTs
// because gtest's ASSERT macros need a function returning void.
std::string described(const std::optional<ShellPage>& page, const Step& step) {
  if (!page) return "";
  if (page->path == kOfflinePage) {
    EXPECT_TRUE(is_offline_page(kAssets, page->address));
    return "offline " + countdown(page->address) + " " + page->stands_for;
  }
  EXPECT_EQ(page->path, kCertificatePage);
  // Rebuilt from the step's own problem bits and the same web application and name that Rules was
  // given, so a lost bit such as kWrongHost fails here even though the returned text would match.
  EXPECT_EQ(page->address, certificate_page_address(kAssets, page->stands_for, step.problems, web_app(), "Vanto"));
  return "certificate " + page->stands_for;
}

// The offline page's own address, as the engine reports it committed.
std::string offline_page(unsigned seconds) {
  return offline_page_address(kAssets, kApp, std::chrono::seconds{seconds}, "Vanto");
}

class OfflineTable : public testing::TestWithParam<Case> {};

TEST_P(OfflineTable, ShowsEachEnginesFailuresAsTheCoreSays) {
  // A case ending in false runs without a web application, and then even a refused or tls failure
  // expects no page.
  Rules rules(kAssets, GetParam().web_app ? std::optional<Url>(web_app()) : std::nullopt, "Vanto");
  int n = 0;
  for (const Step& step : GetParam().steps) {
    // Declared inside the loop, so start, off_web and commit steps, which return no page, always
    // compare as "".
    std::optional<ShellPage> page;
    switch (step.kind) {
      case Step::Kind::start: rules.load_started(step.load, step.uri); break;
      case Step::Kind::off_web: rules.load_redirected_off_web(step.load); break;
      case Step::Kind::commit: rules.load_committed(step.uri, step.uri); break;
      case Step::Kind::ok: page = rules.load_ended(step.load, std::nullopt); break;
      case Step::Kind::fail:
        page = rules.load_ended(step.load, LoadError{.failure = step.failure,
                                                     .certificate_problems = step.problems,
                                                     .failed_uri = step.uri,
                                                     .load_uri = step.load_uri});
        break;
    }
    // An EXPECT lets the remaining steps run, so one wrong step can cause later mismatches; read
    // the lowest step number first. Numbering starts at 0.
    EXPECT_EQ(described(page, step), step.shows) << "step " << n;
    ++n;
  }
}

using F = LoadFailure;
// All WebKit loads share this one id, so a new start is what separates one load from the next:
// off_web followed by another start no longer affects the later failure.
constexpr LoadId kWebKit = kUnnamedLoad;

// The countdown doubles with each failure in a row: 1, 2, 4. The offline page's own load does not
// reset it, but an answer from the web application does, through ok for WebView2 and commit for
// WebKit, so the next failure is back at 1. A cancelled load gives no page unless it was
// redirected off the web. A tls failure gives the certificate page for another origin, but the
// offline page for the web application itself.
INSTANTIATE_TEST_SUITE_P(
    Rules, OfflineTable,
    testing::Values(
        // WebView2: the navigation ids.
        Case{"Webview2EachFailureCountsDownLongerUntilTheWebApplicationAnswers",
             {start(1, kApp), fail(1, F::refused, "offline 1 http://localhost:3001/"),
              start(2, offline_page(1)), ok(2),  // the page itself coming up is no answer
              start(3, kApp), fail(3, F::timed_out, "offline 2 http://localhost:3001/"),
              start(4, kApp), fail(4, F::unreachable, "offline 4 http://localhost:3001/"),
              start(5, kApp), ok(5),  // it answered
              start(6, kApp), fail(6, F::reset, "offline 1 http://localhost:3001/")}},
        Case{"Webview2IgnoresTheEndOfALoadItWasNotToldOf",
             {start(1, kApp), fail(7, F::refused, ""), fail(1, F::refused, "offline 1 http://localhost:3001/"),
              fail(1, F::refused, "")}},
        Case{"Webview2ARedirectOffTheWebFailsTheWebApplicationsAddress",
             {start(1, kOther), start(1, kApp), off_web(1), fail(1, F::cancelled, "offline 1 http://localhost:3001/")}},
        Case{"Webview2ARedirectOffTheWebEvenWhenTheEngineCallsItASuccess",
             {start(1, kApp), off_web(1), ok(1, "offline 1 http://localhost:3001/")}},
        Case{"Webview2ARedirectOffTheWebOfAnotherLoadIsNotThisOnes",
             {start(1, kApp), off_web(2), fail(1, F::cancelled, ""), start(3, kApp), off_web(3), start(4, kApp),
              fail(4, F::cancelled, "")}},
        Case{"Webview2ARedirectOffTheWebFromAnotherOriginIsTheEnginesError",
             {start(1, kOther), off_web(1), fail(1, F::cancelled, "")}},
        Case{"Webview2AnotherOriginsFailedCertificateGetsTheCertificatePage",
             {start(1, kOther), fail(1, F::tls, "certificate https://example.com/", "", "", kExpired | kWrongHost)}},
        Case{"Webview2AnotherOriginsNetworkFailureAndAnErrorStatusAreTheEngines",
             {start(1, kOther), fail(1, F::refused, ""), start(2, kApp), fail(2, F::http_status, ""),
              start(3, kApp), fail(3, F::cancelled, "")}},
        Case{"Webview2WithoutAWebApplicationNothingIsTheShells",
             {start(1, kApp), fail(1, F::refused, ""), start(2, kOther), fail(2, F::tls, "")},
             false},
        // WebKit: one load at a time, failures named with their addresses.
        Case{"WebkitEachFailureCountsDownLongerUntilTheWebApplicationAnswers",
             {start(kWebKit, kApp), fail(kWebKit, F::refused, "offline 1 http://localhost:3001/", kApp),
              start(kWebKit, kApp), commit(offline_page(1)),  // the page, standing at the failed address
              start(kWebKit, kApp), fail(kWebKit, F::name_not_resolved, "offline 2 http://localhost:3001/", kApp),
              start(kWebKit, kApp), commit(kApp),
              start(kWebKit, kApp), fail(kWebKit, F::refused, "offline 1 http://localhost:3001/", kApp)}},
        Case{"WebkitARedirectOffTheWebFailsTheAddressTheLoadWasFor",
             {start(kWebKit, kOther), off_web(kWebKit),
              fail(kWebKit, F::interrupted, "offline 1 http://localhost:3001/", "mailto:a@example.com", kApp)}},
        Case{"WebkitTheEnginesOwnRefusalOfAnAddressOffTheWebIsTheSame",
             {start(kWebKit, kApp), fail(kWebKit, F::other, "offline 1 http://localhost:3001/", "tel:123", kApp)}},
        Case{"WebkitEachStartIsANewLoad",
             {start(kWebKit, kApp), off_web(kWebKit), start(kWebKit, kApp),
              fail(kWebKit, F::cancelled, "", kApp, kApp)}},
        Case{"WebkitAnotherOriginsFailedCertificateGetsTheCertificatePage",
             {start(kWebKit, kOther),
              fail(kWebKit, F::tls, "certificate https://example.com/", kOther, "", kUnknownIssuer),
              start(kWebKit, kApp),
              fail(kWebKit, F::tls, "offline 1 http://localhost:3001/", kApp)}},
        Case{"WebkitWithoutAWebApplicationNothingIsTheShells",
             {start(kWebKit, kApp), off_web(kWebKit), fail(kWebKit, F::refused, "", kApp, kApp)},
             false}),
    TableName());

TEST(Rules, TheReloadOfTheOfflinePageTriesItsAddressAgainAtOnce) {
  Rules rules(kAssets, web_app(), "Vanto");
  EXPECT_EQ(rules.reload(), Reload{});
  rules.load_started(kUnnamedLoad, "http://localhost:3001/inbox");
  ASSERT_TRUE(rules.load_ended(kUnnamedLoad, LoadError{LoadFailure::refused, 0, "http://localhost:3001/inbox", ""}));
  EXPECT_FALSE(rules.offline_page_shown());  // not until it commits
  // The document stands at /inbox while its main resource is the offline page. That page's address
  // was built for kApp, so the /inbox expected from reload below cannot have come from it.
  rules.load_committed("http://localhost:3001/inbox", offline_page(1));
  EXPECT_TRUE(rules.offline_page_shown());
  // The extra parentheses keep the comma between the braces from splitting the macro's arguments.
  EXPECT_EQ(rules.reload(), (Reload{.kind = Reload::Kind::replace, .address = "http://localhost:3001/inbox"}));
  rules.load_committed("http://localhost:3001/inbox", "http://localhost:3001/inbox");
  EXPECT_FALSE(rules.offline_page_shown());
  EXPECT_EQ(rules.reload(), Reload{});
}

TEST(Rules, TheEnginesStandInForAFailedSecureConnectionGetsTheCertificatePage) {
  Rules rules(kAssets, web_app(), "Vanto");
  EXPECT_TRUE(rules.shows_stand_in(kOther, "about:blank", false));
  EXPECT_FALSE(rules.shows_stand_in(kOther, "about:blank", true));
  EXPECT_FALSE(rules.shows_stand_in(kOther, kOther, false));
  EXPECT_FALSE(rules.replace_stand_in(kOther, kOther, false));
  const std::optional<ShellPage> page = rules.replace_stand_in(kOther, "about:blank", false);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->path, kCertificatePage);
  // No load error supplies problem bits on this path, so the page is expected with 0.
  EXPECT_EQ(page->address, certificate_page_address(kAssets, kOther, 0, web_app(), "Vanto"));
  Rules without(kAssets, std::nullopt, "Vanto");
  EXPECT_FALSE(without.shows_stand_in(kOther, "about:blank", false));
}

}  // namespace
}  // namespace shell::view
