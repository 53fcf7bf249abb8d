// The origin bar as one web view's Rules keeps it: each document the window
// shows in turn, and what the bar does then.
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

// A document shown (its address, its main resource's, whether its
// certificate was verified), and what the bar does: "" nothing, "hide", or
// "show <origin> secure|not secure".
struct Shown {
  std::string document;
  std::string main_resource;
  bool verified;
  std::string bar;
};

Shown shown(std::string document, std::string bar, bool verified = true) {
  std::string main_resource = document;
  return {std::move(document), std::move(main_resource), verified, std::move(bar)};
}

using Case = Table<Shown>;

std::string described(const OriginBarChange& change) {
  switch (change.kind) {
    case OriginBarChange::Kind::none: return "";
    case OriginBarChange::Kind::hide: return "hide";
    case OriginBarChange::Kind::show: return "show " + change.bar.origin + (change.bar.secure ? " secure" : " not secure");
  }
  return "?";
}

std::string certificate_page() {
  return certificate_page_address(kAssets, "https://bad.example/", kExpired, *parse_url("http://localhost:3001/"),
                                  "Vanto");
}

class OriginBarTable : public testing::TestWithParam<Case> {};

TEST_P(OriginBarTable, ChangesOnlyWhenTheOriginShownDoes) {
  Rules rules(kAssets, GetParam().web_app ? std::optional<Url>(*parse_url("http://localhost:3001/")) : std::nullopt,
              "Vanto");
  int n = 0;
  for (const Shown& d : GetParam().steps) {
    EXPECT_EQ(described(rules.document_shown(d.document, d.main_resource, d.verified)), d.bar) << "document " << n;
    ++n;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, OriginBarTable,
    testing::Values(
        Case{"TheLoaderAndTheWebApplicationHaveNone",
             {shown("", ""), shown("http://vanto.localhost/index.html", ""), shown("http://localhost:3001/", ""),
              shown("http://localhost:3001/inbox#2", "")}},
        Case{"AnotherOriginShowsItOnceAndGoesBackToNone",
             {shown("http://localhost:3001/", ""),
              shown("https://accounts.example.com/login", "show https://accounts.example.com secure"),
              shown("https://accounts.example.com/consent", ""),
              shown("http://127.0.0.2:3002/", "show http://127.0.0.2:3002 not secure"),
              shown("http://localhost:3001/", "hide"), shown("http://localhost:3001/", "")}},
        Case{"AnUnverifiedCertificateIsNeverCalledSecure",
             {shown("https://bad.example/", "show https://bad.example not secure", false),
              shown("https://bad.example/", "show https://bad.example secure", true)}},
        Case{"TheCertificatePageStandingAtTheFailedAddressIsNotSecure",
             {shown("http://localhost:3001/", ""),
              Shown{"https://bad.example/", certificate_page(), true, "show https://bad.example not secure"}}},
        Case{"TheOfflinePageStandsAtTheWebApplicationsAddress",
             {shown("https://accounts.example.com/", "show https://accounts.example.com secure"),
              Shown{"http://localhost:3001/",
                    offline_page_address(kAssets, "http://localhost:3001/", std::chrono::seconds{1}, "Vanto"), true,
                    "hide"}}},
        Case{"WithoutAWebApplicationThereIsNone",
             {shown("https://accounts.example.com/", ""), shown("http://localhost:3001/", "")},
             false}),
    TableName());

// An engine that reports a load's end with the document it leaves shown
// (WebView2): one answer for the failed entry's page and for the bar.
TEST(OriginBarAtALoadsEnd, ThePageInPlaceOfAFailedLoadComesWithTheBarOfTheDocumentShown) {
  Rules rules(kAssets, *parse_url("http://localhost:3001/"), "Vanto");
  rules.load_started(1, "https://accounts.example.com/login");
  LoadEnd end = rules.load_completed(1, std::nullopt, "https://accounts.example.com/login");
  EXPECT_EQ(end.page, std::nullopt) << "a load that succeeded keeps its document";
  EXPECT_EQ(described(end.bar), "show https://accounts.example.com secure");

  // The web application fails: the offline page stands in for it, and the
  // engine still shows the failed entry's address, the web application's.
  rules.load_started(2, "http://localhost:3001/");
  end = rules.load_completed(2, LoadError{LoadFailure::refused, 0, "", ""}, "http://localhost:3001/");
  ASSERT_TRUE(end.page.has_value());
  EXPECT_EQ(end.page->path, kOfflinePage);
  EXPECT_EQ(end.page->stands_for, "http://localhost:3001/");
  EXPECT_EQ(described(end.bar), "hide");

  // A load it was never told of ends: no page, and the bar follows the
  // document all the same.
  end = rules.load_completed(7, LoadError{LoadFailure::refused, 0, "", ""}, "https://accounts.example.com/");
  EXPECT_EQ(end.page, std::nullopt);
  EXPECT_EQ(described(end.bar), "show https://accounts.example.com secure");
}

// A bar the window could not put up is asked for again by the next
// document shown, though its origin is the same.
TEST(OriginBarNotShown, TheNextDocumentAsksForItAgain) {
  Rules rules(kAssets, *parse_url("http://localhost:3001/"), "Vanto");
  EXPECT_EQ(described(rules.document_shown("https://accounts.example.com/", "https://accounts.example.com/", true)),
            "show https://accounts.example.com secure");
  rules.origin_bar_not_shown();
  EXPECT_EQ(described(rules.document_shown("https://accounts.example.com/", "https://accounts.example.com/", true)),
            "show https://accounts.example.com secure");
  EXPECT_EQ(described(rules.document_shown("https://accounts.example.com/", "https://accounts.example.com/", true)), "");
}

}  // namespace
}  // namespace shell::view
