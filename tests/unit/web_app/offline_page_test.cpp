// The offline page, as tables: which failed loads show it, how long it
// counts down before each retry, which document it is, and what its address
// carries (never the credentials of the address that failed).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "fixtures.hpp"
#include "serving/pages.hpp"
#include "shell/url.hpp"
#include "web_app/offline_page.hpp"

namespace shell {
namespace {

TEST(OfflinePage, OnlyNetworkFailuresOfLoadsOfTheWebApplication) {
  struct Case {
    LoadFailure failure;
    const char* uri;
    bool shown;
  } cases[] = {
      {LoadFailure::refused, "http://localhost:3001/", true},
      {LoadFailure::reset, "http://localhost:3001/chat/7?x=1#y", true},
      {LoadFailure::timed_out, "http://LOCALHOST:3001/", true},
      {LoadFailure::unreachable, "http://localhost:3001/", true},
      {LoadFailure::name_not_resolved, "http://localhost:3001/", true},
      {LoadFailure::tls, "http://localhost:3001/", true},
      // An error status is the web application's own page.
      {LoadFailure::http_status, "http://localhost:3001/", false},
      {LoadFailure::cancelled, "http://localhost:3001/", false},
      {LoadFailure::interrupted, "http://localhost:3001/file.zip", false},
      {LoadFailure::other, "http://localhost:3001/", false},
      // Loads of other origins (a sign-in on another site).
      {LoadFailure::refused, "http://localhost:3002/", false},
      {LoadFailure::refused, "https://localhost:3001/", false},
      {LoadFailure::refused, "http://127.0.0.1:3001/", false},
      {LoadFailure::name_not_resolved, "https://login.example.com/", false},
      // Addresses without an origin never match one another.
      {LoadFailure::refused, "data:text/html,x", false},
      {LoadFailure::refused, "not an address", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shows_offline_page(c.failure, c.uri, web_app()), c.shown)
        << c.uri << " failure " << static_cast<int>(c.failure);
  }
  Url opaque = *parse_url("x-app:whatever");
  EXPECT_FALSE(shows_offline_page(LoadFailure::refused, "x-app:other", opaque));
}

TEST(OfflinePage, RetriesDoubleFromOneSecondToThirty) {
  const long expected[] = {1, 2, 4, 8, 16, 30, 30, 30};
  for (unsigned attempt = 0; attempt < std::size(expected); ++attempt) {
    EXPECT_EQ(retry_delay(attempt).count(), expected[attempt]) << attempt;
  }
  EXPECT_EQ(retry_delay(31), kLongestRetryDelay);
  EXPECT_EQ(retry_delay(~0u), kLongestRetryDelay);
}

TEST(OfflinePage, EachFailureCountsDownLongerUntilTheWebApplicationAnswers) {
  const AssetOrigin kOrigin{"http", "vanto.localhost"};
  auto delay = [](const std::string& page) {
    const std::size_t from = page.find("&retry=") + 7;
    return page.substr(from, page.find("&name=") - from);
  };
  OfflineRetries retries;
  std::vector<std::string> seen;
  for (int i = 0; i < 7; ++i) seen.push_back(delay(retries.next_page(kOrigin, "http://localhost:3001/", "n")));
  EXPECT_EQ(seen, (std::vector<std::string>{"1", "2", "4", "8", "16", "30", "30"}));
  EXPECT_EQ(retries.next_page(kOrigin, "http://localhost:3001/", "n"),
            offline_page_address(kOrigin, "http://localhost:3001/", kLongestRetryDelay, "n"));
  // The offline page itself coming up is no answer; any other document is.
  EXPECT_TRUE(retries.committed(kOrigin, offline_page_address(kOrigin, "http://localhost:3001/", kLongestRetryDelay, "n")));
  EXPECT_EQ(delay(retries.next_page(kOrigin, "http://localhost:3001/", "n")), "30");
  EXPECT_FALSE(retries.committed(kOrigin, "http://localhost:3001/"));
  EXPECT_EQ(delay(retries.next_page(kOrigin, "http://localhost:3001/", "n")), "1");
}

TEST(OfflinePage, WhichDocumentIsTheOfflinePage) {
  const AssetOrigin kOrigin{"http", "vanto.localhost"};
  struct Case {
    const char* address;
    bool offline;
  };
  const Case cases[] = {
      {"http://vanto.localhost/__shell/offline.html", true},
      {"http://vanto.localhost/__shell/offline.html?address=x&retry=1&name=n", true},
      {"HTTP://Vanto.Localhost/__shell/offline.html#top", true},
      {"http://vanto.localhost/__shell/offline.htmlx", false},
      {"http://vanto.localhost/__shell/offline.html/x", false},
      {"http://vanto.localhost/__shell/process-failed.html", false},
      {"http://vanto.localhost/index.html?/__shell/offline.html", false},
      {"http://localhost:3001/__shell/offline.html", false},  // the web application's own path
      {"http://vanto.localhost:8080/__shell/offline.html", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_offline_page(kOrigin, c.address), c.offline) << c.address;
}

TEST(OfflinePage, ItsAddressCarriesTheFailedAddressTheDelayTheNameAndTheLaterDelays) {
  const AssetOrigin kOrigin{"http", "vanto.localhost"};
  struct Case {
    std::string_view failed;
    unsigned delay;
    std::string_view name;
    std::string_view expected;
  };
  const Case cases[] = {
      {"http://localhost:3001/", 1, "VANTO AI",
       "http://vanto.localhost/__shell/offline.html?address=http%3A%2F%2Flocalhost%3A3001%2F&retry=1&name=VANTO%20AI"
       "&then=2,4,8,16,30"},
      // Query texts of the failed address cannot end the parameter or add one.
      {"http://localhost:3001/a?b=c&retry=0#x", 30, "x",
       "http://vanto.localhost/__shell/offline.html?address=http%3A%2F%2Flocalhost%3A3001%2Fa%3Fb%3Dc%26retry%3D0%23x"
       "&retry=30&name=x&then=30"},
      // Unreserved characters stay; bytes of other characters are encoded one by one.
      {"-._~", 2, "Caf\xC3\xA9+", "http://vanto.localhost/__shell/offline.html?address=-._~&retry=2&name=Caf%C3%A9%2B&then=4,8,16,30"},
      {"", 4, "", "http://vanto.localhost/__shell/offline.html?address=&retry=4&name=&then=8,16,30"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(offline_page_address(kOrigin, c.failed, std::chrono::seconds{c.delay}, c.name), c.expected) << c.failed;
  }
  EXPECT_TRUE(shell_page(offline_page_address(kOrigin, "http://localhost:3001/", std::chrono::seconds{1}, "n")
                             .substr(kOrigin.serialize().size()))
                  .has_value());
}

TEST(OfflinePage, ARedirectOffTheWebIsAFailureOfTheWebApplication) {
  Url web_app = *parse_url("http://localhost:3001/");
  EXPECT_TRUE(shows_offline_page(LoadFailure::redirected_off_web, "http://localhost:3001/", web_app));
  EXPECT_FALSE(shows_offline_page(LoadFailure::redirected_off_web, "http://example.com/", web_app));
  EXPECT_FALSE(shows_offline_page(LoadFailure::interrupted, "http://localhost:3001/", web_app));
}

TEST(OfflinePage, NeverShowsCredentials) {
  struct Case {
    const char* address;
    const char* shown;
  } cases[] = {
      {"http://user:pass@localhost:3001/a?b#c", "http://localhost:3001/a?b#c"},
      {"http://user@localhost:3001/", "http://localhost:3001/"},
      {"http://:secret@localhost:3001/", "http://localhost:3001/"},
      {"http://localhost:3001/", "http://localhost:3001/"},
      {"not an address", "not an address"},
  };
  for (const Case& c : cases) EXPECT_EQ(address_without_credentials(c.address), c.shown) << c.address;

  const AssetOrigin origin{"app", "localhost"};
  const std::string page = offline_page_address(origin, "http://user:pass@localhost:3001/", std::chrono::seconds{1},
                                                "VANTO AI");
  EXPECT_EQ(page.find("user"), std::string::npos) << page;
  EXPECT_EQ(page.find("pass"), std::string::npos) << page;
  EXPECT_NE(page.find("address=http%3A%2F%2Flocalhost%3A3001%2F&"), std::string::npos) << page;
}

}  // namespace
}  // namespace shell
