// Where the windows and addresses a page opens go, as tables: the client's
// window, the browser or nothing; which clicks open a new window; what may
// replace the window's page; how many opens one user action lets out, and
// the form an address leaves in.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "fixtures.hpp"
#include "web_app/new_windows.hpp"

namespace shell {
namespace {

TEST(NewWindows, OnlyWebAndMailAddressesGoToTheBrowser) {
  struct Case {
    const char* requested;
    const char* opened;  // nullptr: ignored
  } cases[] = {
      {"https://example.com/docs?q=1#top", "https://example.com/docs?q=1#top"},
      {"http://EXAMPLE.com", "http://example.com/"},
      {"  https://example.com/a b\n", "https://example.com/a%20b"},
      {"mailto:team@vanto.ai?subject=Hi", "mailto:team@vanto.ai?subject=Hi"},
      {"HTTPS://example.com:443/", "https://example.com/"},
      {"file:///etc/passwd", nullptr},
      {"javascript:alert(1)", nullptr},
      {"data:text/html,<b>x</b>", nullptr},
      {"vanto://open", nullptr},
      {"ms-settings:privacy", nullptr},
      {"about:blank", nullptr},
      {"app://localhost/index.html", nullptr},
      {"blob:http://localhost:3001/1234", nullptr},
      {"/relative/path", nullptr},
      {"", nullptr},
      {"http://", nullptr},
      {"https://exa mple.com/", nullptr},
  };
  for (const Case& c : cases) {
    std::optional<std::string> got = browser_address(c.requested, Initiator::user);
    if (c.opened == nullptr) {
      EXPECT_FALSE(got) << c.requested << " -> " << got.value_or("");
    } else {
      EXPECT_EQ(got.value_or("(ignored)"), c.opened) << c.requested;
    }
    // A script on its own opens nothing, whatever the address.
    EXPECT_FALSE(browser_address(c.requested, Initiator::script)) << c.requested;
  }
}

TEST(NewWindow, TheClientsWindowTheBrowserOrNothing) {
  using Place = NewWindowAnswer::Place;
  constexpr Initiator U = Initiator::user;
  constexpr Initiator S = Initiator::script;
  const char* app = "http://localhost:3001/tree";
  const char* idp = "https://idp.example/authorize";
  struct Case {
    const char* what;
    NewWindowRequest request;
    Place place;
    const char* address;
  } cases[] = {
      // The web application's own pages, whatever the window asks.
      {"a same-origin target=_blank link",
       {"http://localhost:3001/notebooks/a.ipynb", app, false, false, U},
       Place::client_window,
       "http://localhost:3001/notebooks/a.ipynb"},
      {"a same-origin window.open",
       {"http://localhost:3001/x", app, true, false, U},
       Place::client_window,
       "http://localhost:3001/x"},
      {"a same-origin popup",
       {"http://LOCALHOST:3001/x", app, true, true, U},
       Place::client_window,
       "http://localhost:3001/x"},
      {"same host, another port: another origin",
       {"http://localhost:3002/x", app, false, false, U},
       Place::browser,
       "http://localhost:3002/x"},
      {"the app's page opened from another origin's page",
       {"http://localhost:3001/x", idp, false, false, U},
       Place::client_window,
       "http://localhost:3001/x"},
      // An empty window its opener fills.
      {"window.open()", {"", app, true, false, U}, Place::client_window, "about:blank"},
      {"window.open('about:blank')", {"about:blank", app, true, true, U}, Place::client_window, "about:blank"},
      {"an empty window from another origin's page", {"", idp, true, false, U}, Place::client_window, "about:blank"},
      {"an empty window without an opener: nobody fills it", {"", app, false, false, U}, Place::nothing, ""},
      {"an empty window from the shell's own page",
       {"", "app://localhost/index.html", true, false, U},
       Place::nothing,
       ""},
      // Other origins.
      {"a sign-in popup keeping its opener", {idp, app, true, true, U}, Place::client_window, idp},
      {"a popup without an opener", {idp, app, false, true, U}, Place::browser, idp},
      {"a window.open without features (a tab)", {idp, app, true, false, U}, Place::browser, idp},
      {"a target=_blank link",
       {"https://docs.example/a b", app, false, false, U},
       Place::browser,
       "https://docs.example/a%20b"},
      {"an international name, in its xn-- form",
       {"https://bücher.example/", app, false, false, U},
       Place::browser,
       "https://xn--bcher-kva.example/"},
      {"a popup opened by the shell's own page", {idp, "app://localhost/", true, true, U}, Place::browser, idp},
      // Not on the web.
      {"mailto", {"mailto:team@vanto.ai", app, false, false, U}, Place::browser, "mailto:team@vanto.ai"},
      {"mailto in a popup", {"mailto:team@vanto.ai", app, true, true, U}, Place::browser, "mailto:team@vanto.ai"},
      {"file", {"file:///etc/passwd", app, true, true, U}, Place::nothing, ""},
      {"javascript", {"javascript:alert(1)", app, true, true, U}, Place::nothing, ""},
      {"data", {"data:text/html,x", app, true, true, U}, Place::nothing, ""},
      {"the shell's scheme", {"app://localhost/index.html", app, true, true, U}, Place::nothing, ""},
      {"no address that parses", {"http://", app, true, true, U}, Place::nothing, ""},
      // No user action: nothing at all.
      {"a script's same-origin window", {"http://localhost:3001/x", app, true, false, S}, Place::nothing, ""},
      {"a script's empty window", {"", app, true, false, S}, Place::nothing, ""},
      {"a script's sign-in popup", {idp, app, true, true, S}, Place::nothing, ""},
      {"a script's link to another origin", {idp, app, false, false, S}, Place::nothing, ""},
  };
  const std::optional<Url> app_url = web_app();
  for (const Case& c : cases) {
    const NewWindowAnswer got = new_window(c.request, app_url, 0);
    EXPECT_EQ(got.place, c.place) << c.what;
    EXPECT_EQ(got.address, c.address) << c.what;
    EXPECT_FALSE(got.said) << c.what << ": only a drop for too many windows is said";
  }
  // Without a web application, only popups keeping their opener and empty
  // windows stay in the client.
  EXPECT_EQ(new_window({"http://localhost:3001/x", app, false, false, U}, std::nullopt, 0).place, Place::browser);
  EXPECT_EQ(new_window({idp, app, true, true, U}, std::nullopt, 0).place, Place::client_window);
}

TEST(NewWindow, ABoundOnTheClientsWindowsNotOnTheBrowser) {
  using Place = NewWindowAnswer::Place;
  const std::optional<Url> app = web_app();
  const NewWindowRequest own{"http://localhost:3001/x", "http://localhost:3001/", false, false, Initiator::user};
  const NewWindowRequest other{"https://example.com/", "http://localhost:3001/", false, false, Initiator::user};
  const NewWindowRequest empty{"", "http://localhost:3001/", true, false, Initiator::user};
  EXPECT_EQ(new_window(own, app, kMostNewWindows - 1).place, Place::client_window);
  for (const NewWindowRequest& r : {own, empty}) {
    const NewWindowAnswer full = new_window(r, app, kMostNewWindows);
    EXPECT_EQ(full, (NewWindowAnswer{Place::nothing, "", true})) << r.address;
  }
  EXPECT_EQ(new_window(other, app, kMostNewWindows).place, Place::browser) << "the browser has no bound of ours";
  EXPECT_FALSE(new_window({"", "http://localhost:3001/", true, false, Initiator::script}, app, kMostNewWindows).said)
      << "what no user action asked for is dropped quietly";
}

TEST(NewWindow, MiddleCtrlOrShiftClicksOpenANewWindow) {
  struct Case {
    ClickButton button;
    bool ctrl;
    bool shift;
    bool opens;
  } cases[] = {
      {ClickButton::primary, false, false, false},  {ClickButton::primary, true, false, true},
      {ClickButton::primary, false, true, true},    {ClickButton::middle, false, false, true},
      {ClickButton::middle, true, true, true},      {ClickButton::secondary, false, false, false},
      {ClickButton::secondary, true, false, false}, {ClickButton::none, true, true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(click_opens_new_window(c.button, c.ctrl, c.shift), c.opens)
        << static_cast<int>(c.button) << c.ctrl << c.shift;
  }
}

TEST(NewWindow, ADownloadEmptiesOnlyAPageWindowThatShowedNothing) {
  struct Case {
    bool opened_by_page;
    std::string shown;
    bool empties;
  } cases[] = {
      {true, "", true},                                     // a link to a file with target=_blank
      {true, "about:blank", true},                          // window.open() the opener then sent to a file
      {true, "http://localhost:3001/files", false},         // its page offers the file
      {true, "https://signin.example/", false},             // another origin's page
      {true, "http://desktop.vanto.ai.localhost/", false},  // a page of the shell's
      {false, "", false},                                   // the main window, before its first page
      {false, "about:blank", false},
      {false, "http://localhost:3001/", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(download_empties_window(c.opened_by_page, c.shown), c.empties) << c.opened_by_page << " " << c.shown;
  }
}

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
  // Each step: an action ('a'), an ask ('?') or a refusal ('r': a window
  // beyond the bound) at a time in ms.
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
       {{'a', 0}, {'a', 50}, {'?', 60}, {'?', 70}, {'?', 80}},
       {V::open, V::open, V::drop_and_say}},
      {"said again after a new open",
       {{'a', 0}, {'?', 1}, {'?', 2}, {'a', 3}, {'?', 4}, {'?', 5}},
       {V::open, V::drop_and_say, V::open, V::drop_and_say}},
      {"an action too old lets nothing out", {{'a', 0}, {'?', 10001}}, {V::drop_and_say}},
      {"at the lifetime it still does", {{'a', 0}, {'?', 10000}}, {V::open}},
      {"no more than four saved up",
       {{'a', 0}, {'a', 1}, {'a', 2}, {'a', 3}, {'a', 4}, {'a', 5}, {'?', 6}, {'?', 6}, {'?', 6}, {'?', 6}, {'?', 6}},
       {V::open, V::open, V::open, V::open, V::drop_and_say}},
      {"a refusal is said once, as a burst's drop",
       {{'a', 0}, {'r', 1}, {'r', 2}, {'?', 3}, {'r', 4}},
       {V::drop_and_say, V::drop, V::open, V::drop_and_say}},
      {"a refusal after a burst's said drop is quiet",
       {{'a', 0}, {'?', 1}, {'?', 2}, {'r', 3}},
       {V::open, V::drop_and_say, V::drop}},
      {"a refusal leaves the action for the next ask", {{'a', 0}, {'r', 1}, {'?', 2}}, {V::drop_and_say, V::open}},
  };
  for (const Case& c : cases) {
    ExternalOpens opens;
    std::vector<V> got;
    for (const Step& s : c.steps) {
      if (s.kind == 'a') {
        opens.user_action(milliseconds(s.at));
      } else if (s.kind == 'r') {
        got.push_back(opens.refuse());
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

TEST(PressCount, AKeyIsOneActionHoweverOftenItIsReported) {
  using D = Press::Device;
  struct Case {
    const char* name;
    std::vector<Press> presses;
    std::vector<bool> counted;
  } cases[] = {
      {"a key", {{D::key, 100, 38}}, {true}},
      {"a key the page let pass, handed through again", {{D::key, 100, 38}, {D::key, 100, 38}}, {true, false}},
      {"two keys typed quickly, each handed through again after both",
       {{D::key, 100, 38}, {D::key, 101, 56}, {D::key, 100, 38}, {D::key, 101, 56}},
       {true, true, false, false}},
      {"the same key pressed again", {{D::key, 100, 38}, {D::key, 180, 38}}, {true, true}},
      {"another key at the same time", {{D::key, 100, 38}, {D::key, 100, 56}}, {true, true}},
      {"a click", {{D::button, 100, 1}}, {true}},
      {"each press of a double click, as a browser counts them", {{D::button, 100, 1}, {D::button, 250, 1}},
       {true, true}},
      {"a key between two clicks", {{D::button, 100, 1}, {D::key, 120, 38}, {D::button, 250, 1}},
       {true, true, true}},
      {"a key and a button at the same time and code", {{D::key, 100, 1}, {D::button, 100, 1}}, {true, true}},
  };
  for (const Case& c : cases) {
    PressCount count;
    std::vector<bool> got;
    for (const Press& p : c.presses) got.push_back(count.counts(p));
    EXPECT_EQ(got, c.counted) << c.name;
  }
}

TEST(BrowserAddress, InternationalDomainsGoOutInTheirAsciiForm) {
  struct Case {
    const char* requested;
    const char* address;
  } cases[] = {
      {"https://bücher.example/path?q=ü", "https://xn--bcher-kva.example/path?q=%C3%BC"},
      {"http://xn--mnchen-3ya.de/", "http://xn--mnchen-3ya.de/"},
      {"https://例え.テスト/", "https://xn--r8jz45g.xn--zckzah/"},
      {"mailto:team@bücher.example", "mailto:team@b%C3%BCcher.example"},  // no host: the mail program reads it
  };
  for (const Case& c : cases) {
    EXPECT_EQ(browser_address(c.requested, Initiator::user).value_or("(dropped)"), c.address) << c.requested;
  }
  EXPECT_FALSE(browser_address("https://bücher..example/", Initiator::user)) << "an empty label";
  EXPECT_FALSE(browser_address("https://xn--bcher-kv.example/", Initiator::user)) << "an xn-- label that does not decode";
}

}  // namespace
}  // namespace shell
