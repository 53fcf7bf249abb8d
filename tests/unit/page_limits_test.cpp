// What a page cannot do to the user, as tables: replace the window's page
// with an address that is not on the web, flood the default browser from
// one click, or show credentials from an address on the offline page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/downloads.hpp"
#include "shell/new_windows.hpp"
#include "shell/offline_page.hpp"

namespace shell {
namespace {

TEST(WindowNavigation, OnlyWebAddressesReplaceThePage) {
  using Verdict = WindowNavigation::Verdict;
  struct Case {
    const char* target;
    Verdict by_user;
    Verdict by_script;
    const char* address;  // where open_outside sends it
  } cases[] = {
      {"http://localhost:3001/next", Verdict::load, Verdict::load, ""},
      {"HTTPS://example.com/", Verdict::load, Verdict::load, ""},
      {"app://localhost/index.html", Verdict::load, Verdict::load, ""},
      {"about:blank", Verdict::load, Verdict::load, ""},
      {"data:text/html,hi", Verdict::load, Verdict::load, ""},
      {"blob:http://localhost:3001/1234", Verdict::load, Verdict::load, ""},
      {"mailto:team@example.com?subject=Hi", Verdict::open_outside, Verdict::ignore,
       "mailto:team@example.com?subject=Hi"},
      {"MAILTO:team@example.com", Verdict::open_outside, Verdict::ignore, "mailto:team@example.com"},
      {"file:///etc/passwd", Verdict::ignore, Verdict::ignore, ""},
      {"ftp://example.com/f", Verdict::ignore, Verdict::ignore, ""},
      {"vanto-test://x", Verdict::ignore, Verdict::ignore, ""},
      {"javascript:void(0)", Verdict::ignore, Verdict::ignore, ""},
      {"httpx://example.com/", Verdict::ignore, Verdict::ignore, ""},
      {"", Verdict::ignore, Verdict::ignore, ""},
  };
  for (const Case& c : cases) {
    WindowNavigation user = window_navigation(c.target, Initiator::user, "app");
    EXPECT_EQ(user.verdict, c.by_user) << c.target;
    EXPECT_EQ(user.address, c.address) << c.target;
    WindowNavigation script = window_navigation(c.target, Initiator::script, "app");
    EXPECT_EQ(script.verdict, c.by_script) << c.target;
    EXPECT_EQ(script.address, "") << c.target;
  }
  // The shell's scheme is the backend's: without one, nothing named "app" loads.
  EXPECT_EQ(window_navigation("app://localhost/", Initiator::user, "").verdict, Verdict::ignore);
}

TEST(ExternalOpens, OnePerUserActionAndTheRestSaidOnce) {
  using std::chrono::milliseconds;
  using V = OpenVerdict;
  // Each step: an action ('a') or an ask ('?') at a time in ms.
  struct Step {
    char kind;
    int at;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<V> verdicts;  // of the asks, in order
  } cases[] = {
      {"no action, no open", {{'?', 0}, {'?', 1}}, {V::drop_and_say, V::drop}},
      {"one action, one open", {{'a', 0}, {'?', 5}}, {V::open}},
      {"a burst from one action", {{'a', 0}, {'?', 1}, {'?', 1}, {'?', 2}}, {V::open, V::drop_and_say, V::drop}},
      {"a late ask after the next action takes the earlier one",
       {{'a', 0}, {'a', 50}, {'?', 60}, {'?', 70}, {'?', 80}}, {V::open, V::open, V::drop_and_say}},
      {"said again after a new open", {{'a', 0}, {'?', 1}, {'?', 2}, {'a', 3}, {'?', 4}, {'?', 5}},
       {V::open, V::drop_and_say, V::open, V::drop_and_say}},
      {"an action too old lets nothing out", {{'a', 0}, {'?', 10001}}, {V::drop_and_say}},
      {"at the lifetime it still does", {{'a', 0}, {'?', 10000}}, {V::open}},
      {"no more than four saved up",
       {{'a', 0}, {'a', 1}, {'a', 2}, {'a', 3}, {'a', 4}, {'a', 5}, {'?', 6}, {'?', 6}, {'?', 6}, {'?', 6}, {'?', 6}},
       {V::open, V::open, V::open, V::open, V::drop_and_say}},
  };
  for (const Case& c : cases) {
    ExternalOpens opens;
    std::vector<V> got;
    for (const Step& s : c.steps) {
      if (s.kind == 'a') {
        opens.user_action(milliseconds(s.at));
      } else {
        got.push_back(opens.ask(milliseconds(s.at)));
      }
    }
    EXPECT_EQ(got, c.verdicts) << c.name;
  }
  // A burst of a thousand from one click gives one open and one notice.
  ExternalOpens opens;
  opens.user_action(milliseconds(100));
  int open = 0, said = 0;
  for (int i = 0; i < 1000; ++i) {
    V v = opens.ask(milliseconds(101));
    open += v == V::open;
    said += v == V::drop_and_say;
  }
  EXPECT_EQ(open, 1);
  EXPECT_EQ(said, 1);
}

TEST(OfflinePage, ARedirectOffTheWebIsAFailureOfTheWebApplication) {
  Url web_app = *parse_url("http://localhost:3001/");
  EXPECT_TRUE(shows_offline_page(LoadFailure::redirected_off_web, true, "http://localhost:3001/", web_app));
  EXPECT_FALSE(shows_offline_page(LoadFailure::redirected_off_web, true, "http://example.com/", web_app));
  EXPECT_FALSE(shows_offline_page(LoadFailure::redirected_off_web, false, "http://localhost:3001/", web_app));
  EXPECT_FALSE(shows_offline_page(LoadFailure::interrupted, true, "http://localhost:3001/", web_app));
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

TEST(Downloads, ACutOffDownloadWithAStatedLengthIsNotWhole) {
  struct Case {
    std::uint64_t received;
    std::uint64_t stated;
    const char* coding;
    bool whole;
  } cases[] = {
      {1000000, 1000000, "", true},
      {1000, 1000000, "", false},
      {0, 1000000, "", false},
      {1000, 1000000, "identity", false},
      {1000, 1000000, "Identity", false},
      {1000001, 1000000, "", false},  // more than was said is not what was said either
      {1000, 0, "", true},            // no stated length (chunked): the engine's report stands
      {0, 0, "", true},
      // A coded body's stated length is the coded one: not comparable.
      {1000, 1000000, "gzip", true},
      {3000000, 1000000, "br", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(download_whole(c.received, c.stated, c.coding), c.whole)
        << c.received << " of " << c.stated << " " << c.coding;
  }
}

}  // namespace
}  // namespace shell
