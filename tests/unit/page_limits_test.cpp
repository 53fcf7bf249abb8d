// What a page cannot do to the user, as tables: replace the window's page
// with an address that is not on the web, flood the default browser from
// one click, show credentials from an address on the offline page,
// download without asking, pile notices up, pass another site off as the
// web application, put markup in a desktop notification, or a failed
// certificate off as a secure connection.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "web_app/certificate_page.hpp"
#include "web_app/downloads.hpp"
#include "web_app/new_windows.hpp"
#include "web_app/notices.hpp"
#include "web_app/notifications.hpp"
#include "web_app/offline_page.hpp"
#include "web_app/origin_bar.hpp"
#include "shell/url.hpp"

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

TEST(CertificatePage, ATlsFailureOfAnotherOriginGetsTheCertificatePage) {
  const Url web_app = *parse_url("http://localhost:3001/");
  struct Case {
    LoadFailure failure;
    bool top_level;
    const char* uri;
    FailurePage page;
  } cases[] = {
      {LoadFailure::tls, true, "https://self-signed.example/", FailurePage::certificate},
      {LoadFailure::tls, true, "https://localhost:3001/", FailurePage::certificate},  // another scheme: another origin
      {LoadFailure::tls, true, "http://localhost:3001/app", FailurePage::offline},    // the web application's own
      {LoadFailure::tls, false, "https://self-signed.example/", FailurePage::engine},  // a frame
      {LoadFailure::refused, true, "https://elsewhere.example/", FailurePage::engine},
      {LoadFailure::refused, true, "http://localhost:3001/", FailurePage::offline},
      {LoadFailure::cancelled, true, "https://self-signed.example/", FailurePage::engine},
      {LoadFailure::http_status, true, "https://self-signed.example/", FailurePage::engine},
  };
  for (const Case& c : cases) EXPECT_EQ(failure_page(c.failure, c.top_level, c.uri, web_app), c.page) << c.uri;
}

TEST(CertificatePage, SaysWhyInPlainWords) {
  struct Case {
    unsigned problems;
    std::vector<std::string> reasons;
  } cases[] = {
      {kUnknownIssuer, {"Its certificate is not from an authority this computer trusts; it may be self-signed."}},
      {kWrongHost | kExpired, {"Its certificate was issued for another site.", "Its certificate has expired."}},
      {kNotYetValid,
       {"Its certificate is not valid yet. Check that this computer's date and time are right."}},
      {kRevoked | kInsecureAlgorithm | kUncheckable,
       {"Its certificate has been revoked by the authority that issued it.",
        "Its certificate is signed in a way that is no longer secure.", "Its certificate could not be checked."}},
      {0, {"A secure connection to it could not be set up."}},
  };
  for (const Case& c : cases) EXPECT_EQ(certificate_reasons(c.problems), c.reasons) << c.problems;
}

TEST(CertificatePage, ItsAddressNamesTheSiteWithoutCredentials) {
  const AssetOrigin origin{"app", "localhost"};
  const Url web_app = *parse_url("http://localhost:3001/");
  const std::string page =
      certificate_page_address(origin, "https://user:pass@bad.example:8443/a?b", kUnknownIssuer | kExpired, web_app,
                               "VANTO AI");
  EXPECT_EQ(page,
            "app://localhost/__shell/certificate.html?address=https%3A%2F%2Fbad.example%3A8443%2Fa%3Fb"
            "&reason=Its%20certificate%20is%20not%20from%20an%20authority%20this%20computer%20trusts%3B%20it%20may"
            "%20be%20self-signed.&reason=Its%20certificate%20has%20expired."
            "&back=http%3A%2F%2Flocalhost%3A3001%2F&name=VANTO%20AI");
  EXPECT_TRUE(is_certificate_page(origin, page));
  EXPECT_TRUE(is_certificate_page(origin, "APP://localhost/__shell/certificate.html#x"));
  EXPECT_FALSE(is_certificate_page(origin, "app://localhost/__shell/offline.html?address=x"));
  EXPECT_FALSE(is_certificate_page(origin, "https://bad.example/__shell/certificate.html"));
  EXPECT_FALSE(is_certificate_page(origin, ""));
}

TEST(CertificatePage, TheEnginesEmptyStandInForAFailedConnectionGetsIt) {
  struct Case {
    const char* document;
    const char* main_resource;
    bool verified;
    bool stand_in;
  } cases[] = {
      {"https://self-signed.example/private", "about:blank", false, true},
      {"HTTPS://self-signed.example/", "about:blank", false, true},
      {"https://self-signed.example/private", "about:blank", true, false},  // verified: the page's own blank
      {"https://site.example/", "https://site.example/", false, false},     // the address's own document
      {"http://site.example/", "about:blank", false, false},                 // not a secure address
      {"about:blank", "about:blank", false, false},
      {"https://self-signed.example/", "app://localhost/__shell/certificate.html?address=x", false, false},
      {"", "about:blank", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_unverified_stand_in(c.document, c.main_resource, c.verified), c.stand_in)
        << c.document << " " << c.main_resource << " " << c.verified;
  }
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

const AssetOrigin kAssets{"app", "localhost"};

TEST(OriginBar, NamesEveryOriginButTheWebApplicationsAndTheShells) {
  const Url web_app = *parse_url("http://localhost:3001/");
  struct Case {
    const char* uri;
    std::optional<OriginBar> bar;
  } cases[] = {
      {"http://localhost:3001/", std::nullopt},
      {"http://LOCALHOST:3001/chat?x#y", std::nullopt},
      {"http://localhost:3001", std::nullopt},
      {"blob:http://localhost:3001/1234", std::nullopt},
      {"app://localhost/index.html", std::nullopt},  // the loader
      {"APP://localhost/__shell/offline.html?address=x", std::nullopt},
      {"app://elsewhere/", OriginBar{"app:", false}},  // not where the shell serves its pages
      {"", std::nullopt},  // nothing committed yet
      {"http://127.0.0.1:3001/", OriginBar{"http://127.0.0.1:3001", false}},  // same port, another host
      {"http://localhost:3002/", OriginBar{"http://localhost:3002", false}},
      {"https://localhost:3001/", OriginBar{"https://localhost:3001", true}},
      {"https://accounts.example.com/signin?next=%2F", OriginBar{"https://accounts.example.com", true}},
      {"https://accounts.example.com:443/", OriginBar{"https://accounts.example.com", true}},
      {"http://user:secret@evil.example:8080/", OriginBar{"http://evil.example:8080", false}},
      {"https://bücher.example/", OriginBar{"https://xn--bcher-kva.example", true}},
      {"blob:https://evil.example/1234", OriginBar{"https://evil.example", true}},
      {"about:blank", OriginBar{"about:blank", false}},
      {"about:blank#x", OriginBar{"about:blank", false}},
      {"data:text/html,<h1>VANTO AI</h1>", OriginBar{"data:", false}},
      {"file:///home/user/page.html?x", OriginBar{"file:///home/user/page.html", false}},
      {"http://bücher..example/", OriginBar{std::string(kUnknownOrigin), false}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(origin_bar(c.uri, web_app, kAssets), c.bar) << c.uri;
  }
}

TEST(OriginBar, FollowsTheWebApplicationsOwnOriginAndTheShells) {
  const Url web_app = *parse_url("https://chat.vanto.ai/app/");
  EXPECT_EQ(origin_bar("https://chat.vanto.ai/other", web_app, kAssets), std::nullopt);
  EXPECT_EQ(origin_bar("http://chat.vanto.ai/app/", web_app, kAssets), (OriginBar{"http://chat.vanto.ai", false}));
  EXPECT_EQ(origin_bar("http://localhost:3001/", web_app, kAssets), (OriginBar{"http://localhost:3001", false}));
  // Where the shell serves its pages over http (Windows), they are that host's.
  const AssetOrigin http_assets{"http", "desktop.vanto.ai.localhost"};
  EXPECT_EQ(origin_bar("http://desktop.vanto.ai.localhost/__shell/offline.html", web_app, http_assets), std::nullopt);
  EXPECT_EQ(origin_bar("http://desktop.vanto.ai.localhost:8080/", web_app, http_assets),
            (OriginBar{"http://desktop.vanto.ai.localhost:8080", false}));
  EXPECT_EQ(origin_bar("app://localhost/", web_app, http_assets), (OriginBar{"app:", false}));
}

TEST(OriginBar, AFailedCertificateIsNeverSecure) {
  const Url web_app = *parse_url("http://localhost:3001/");
  EXPECT_EQ(origin_bar("https://self-signed.example/", web_app, kAssets, true),
            (OriginBar{"https://self-signed.example", false}));
  EXPECT_EQ(origin_bar("https://user:pw@self-signed.example:8443/x", web_app, kAssets, true),
            (OriginBar{"https://self-signed.example:8443", false}));
  EXPECT_EQ(origin_bar("https://self-signed.example/", web_app, kAssets, false),
            (OriginBar{"https://self-signed.example", true}));
  EXPECT_EQ(origin_bar("http://localhost:3001/", web_app, kAssets, true), std::nullopt);
}

TEST(OriginBar, Texts) {
  EXPECT_EQ(origin_bar_security_text(true), "Secure connection");
  EXPECT_EQ(origin_bar_security_text(false), "Not secure");
  EXPECT_EQ(origin_bar_button_text("VANTO AI"), "Back to VANTO AI");
}

TEST(OriginBar, TheButtonLandsOnlyOnTheWebApplication) {
  const Url web_app = *parse_url("http://localhost:3001/");
  EXPECT_TRUE(loads_web_app("http://localhost:3001/", web_app));
  EXPECT_TRUE(loads_web_app("http://LOCALHOST:3001/chat", web_app));
  EXPECT_FALSE(loads_web_app("http://127.0.0.2:3002/", web_app));  // the page went elsewhere instead
  EXPECT_FALSE(loads_web_app("https://localhost:3001/", web_app));
  EXPECT_FALSE(loads_web_app("about:blank", web_app));
  EXPECT_FALSE(loads_web_app("", web_app));
}

TEST(OriginBar, NamesWhoIsNotResponding) {
  const Url web_app = *parse_url("http://localhost:3001/");
  auto text = [&](const char* committed) {
    return not_responding_text("VANTO AI", origin_bar(committed, web_app, kAssets));
  };
  EXPECT_EQ(text("http://localhost:3001/chat"), "VANTO AI is not responding.");
  EXPECT_EQ(text("http://127.0.0.2:3002/away"), "http://127.0.0.2:3002 is not responding.");
  EXPECT_EQ(text("https://user:pw@evil.example/"), "https://evil.example is not responding.");
  EXPECT_EQ(text("data:text/html,hang"), "data: is not responding.");
}

TEST(OriginBar, RecoveryNeverReloadsAnotherOrigin) {
  const Url web_app = *parse_url("http://localhost:3001/");
  const std::optional<std::string> web_app_address = "http://localhost:3001/";
  const struct {
    const char* shown;
    std::optional<std::string> loads;  // nothing: the page shown, reloaded
  } cases[] = {
      {"http://localhost:3001/chat?draft=1", std::nullopt},
      {"http://localhost:3001/", std::nullopt},
      {"", std::nullopt},  // no document yet
      {"http://127.0.0.2:3002/loop", web_app_address},
      {"https://user:pw@evil.example/", web_app_address},
      {"https://localhost:3001/", web_app_address},  // another scheme is another origin
      {"data:text/html,hang", web_app_address},
      {"about:blank", web_app_address},
      {"not a url", web_app_address},
  };
  for (const auto& c : cases) EXPECT_EQ(recovery_address(c.shown, web_app, kAssets), c.loads) << c.shown;
  const std::string shell_page = kAssets.serialize() + "/__shell/process-failed";
  EXPECT_EQ(recovery_address(shell_page, web_app, kAssets), std::nullopt);
}

TEST(DocumentOrigin, NamedAsTheBarNamesIt) {
  EXPECT_EQ(document_origin_text("http://localhost:3001/chat?x#y"), "http://localhost:3001");
  EXPECT_EQ(document_origin_text("http://user:secret@evil.example:8080/"), "http://evil.example:8080");
  EXPECT_EQ(document_origin_text("blob:https://evil.example/1234"), "https://evil.example");
  EXPECT_EQ(document_origin_text("data:text/html,x"), "data:");
  EXPECT_EQ(document_origin_text("http://bücher..example/"), kUnknownOrigin);
}

TEST(Notifications, PlainTextNamingTheirOrigin) {
  const char* origin = "http://localhost:3001";
  struct Case {
    const char* title;
    const char* body;
    bool markup;
    DesktopNotification shown;
  } cases[] = {
      {"New message", "Hi there", true, {"New message", "http://localhost:3001\nHi there"}},
      {"New message", "", true, {"New message", "http://localhost:3001"}},
      {"<b>Bold</b>", "<a href='http://evil.example/'>open</a>", true,
       {"&lt;b&gt;Bold&lt;/b&gt;", "http://localhost:3001\n&lt;a href=&apos;http://evil.example/&apos;&gt;open&lt;/a&gt;"}},
      {"x", "<img src=\"file:///etc/hostname\">", true,
       {"x", "http://localhost:3001\n&lt;img src=&quot;file:///etc/hostname&quot;&gt;"}},
      {"Tom & Jerry", "&amp; stays as typed", true, {"Tom &amp; Jerry", "http://localhost:3001\n&amp;amp; stays as typed"}},
      {"\xc3\xa9t\xc3\xa9", "two\nlines", true, {"\xc3\xa9t\xc3\xa9", "http://localhost:3001\ntwo\nlines"}},
      // A service that shows text as it is gets it as it is.
      {"<b>Bold</b>", "<a href='x'>open</a>", false, {"<b>Bold</b>", "http://localhost:3001\n<a href='x'>open</a>"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(desktop_notification(c.title, c.body, origin, c.markup), c.shown) << c.title << " / " << c.body;
  }
  EXPECT_EQ(desktop_notification("t", "b", "http://a<b>.example", true).body, "http://a&lt;b&gt;.example\nb");
}

TEST(Notifications, MarkupOnlyWhereTheServiceSaysSo) {
  EXPECT_TRUE(reads_markup({"actions", "body", "body-markup"}));
  EXPECT_FALSE(reads_markup({"actions", "body", "body-hyperlinks", "body-images"}));
  EXPECT_FALSE(reads_markup({}));
}

TEST(DownloadConsent, AskedOncePerOriginAndTheAnswerHolds) {
  using D = DownloadStart;
  using std::chrono::milliseconds;
  // Each step, at a time in milliseconds: a download of an origin (nullptr:
  // one that cannot be named), a key or button pressed in the web view
  // showing a page of an origin, or the user's answer about an origin.
  struct Step {
    // gone: the question's web view closed with no download of the origin
    // left waiting, gone_waiting: with one waiting in another view.
    enum { download, action, allow, block, gone, gone_waiting } what;
    const char* origin;
    int at;
    D expected;  // for a download; for gone: ask (asked again now) or wait
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"a user action lets one download of its page go",
       {{Step::action, "http://a", 0, {}},
        {Step::download, "http://a", 10, D::go},
        {Step::download, "http://a", 20, D::ask}}},
      {"no user action: asked once, the rest wait",
       {{Step::download, "http://a", 0, D::ask},
        {Step::download, "http://a", 0, D::wait},
        {Step::download, "http://a", 0, D::wait}}},
      {"allowed: the rest go",
       {{Step::download, "http://a", 0, D::ask}, {Step::allow, "http://a", 0, {}}, {Step::download, "http://a", 0, D::go}}},
      {"blocked: the rest are refused, whatever keys and clicks follow",
       {{Step::download, "http://a", 0, D::ask},
        {Step::block, "http://a", 0, {}},
        {Step::download, "http://a", 1, D::refuse},
        {Step::action, "http://a", 2, {}},
        {Step::download, "http://a", 3, D::refuse},
        {Step::action, "http://a", 4, {}},
        {Step::action, "http://a", 5, {}},
        {Step::action, "http://a", 6, {}},
        {Step::download, "http://a", 7, D::refuse},
        {Step::download, "http://a", 8, D::refuse}}},
      {"a refused download uses no user action up",
       {{Step::download, "http://a", 0, D::ask},
        {Step::block, "http://a", 0, {}},
        {Step::action, "http://b", 1, {}},
        {Step::download, "http://a", 2, D::refuse},
        {Step::download, "http://b", 3, D::go}}},
      {"a user action is its page's, not another origin's",
       {{Step::action, "http://a", 0, {}},
        {Step::download, "http://b", 1, D::ask},
        {Step::download, "http://c", 2, D::ask},
        {Step::download, "http://a", 3, D::go}}},
      {"actions delivered to another page are not this one's",
       {{Step::action, "http://a", 0, {}},
        {Step::action, "http://b", 1, {}},
        {Step::download, "http://a", 2, D::ask},
        {Step::download, "http://b", 3, D::go}}},
      {"a user action expires",
       {{Step::action, "http://a", 0, {}}, {Step::download, "http://a", 10001, D::ask}}},
      {"a user action lets one through while the question waits, then the rest wait",
       {{Step::download, "http://a", 0, D::ask},
        {Step::action, "http://a", 1, {}},
        {Step::download, "http://a", 2, D::go},
        {Step::download, "http://a", 3, D::wait}}},
      {"a question gone unanswered is asked again by the next download",
       {{Step::download, "http://a", 0, D::ask},
        {Step::download, "http://a", 1, D::wait},
        {Step::gone, "http://a", 2, D::wait},
        {Step::download, "http://a", 3, D::ask},
        {Step::download, "http://a", 4, D::wait}}},
      {"a question gone while a download waits elsewhere is asked again at once",
       {{Step::download, "http://a", 0, D::ask},
        {Step::gone_waiting, "http://a", 1, D::ask},
        {Step::download, "http://a", 2, D::wait}}},
      {"after a gone question a user action still lets one go",
       {{Step::download, "http://a", 0, D::ask},
        {Step::gone, "http://a", 1, D::wait},
        {Step::action, "http://a", 2, {}},
        {Step::download, "http://a", 3, D::go},
        {Step::download, "http://a", 4, D::ask}}},
      {"an answered question that goes changes nothing",
       {{Step::download, "http://a", 0, D::ask},
        {Step::block, "http://a", 1, {}},
        {Step::gone_waiting, "http://a", 2, D::wait},
        {Step::gone, "http://a", 3, D::wait},
        {Step::download, "http://a", 4, D::refuse},
        {Step::download, "http://b", 5, D::ask},
        {Step::allow, "http://b", 6, {}},
        {Step::gone, "http://b", 7, D::wait},
        {Step::download, "http://b", 8, D::go}}},
      {"a question never asked does not go",
       {{Step::gone_waiting, "http://a", 0, D::wait}, {Step::download, "http://a", 1, D::ask}}},
      {"a user action does not answer for the origin",
       {{Step::action, "http://a", 0, {}}, {Step::download, "http://a", 1, D::go}, {Step::download, "http://a", 2, D::ask}}},
      {"each origin has its own question",
       {{Step::download, "http://a", 0, D::ask},
        {Step::download, "http://b", 0, D::ask},
        {Step::block, "http://a", 0, {}},
        {Step::download, "http://b", 0, D::wait},
        {Step::download, "http://a", 0, D::refuse}}},
      {"a download that cannot be named is refused, user action or not",
       {{Step::action, "http://a", 0, {}}, {Step::download, nullptr, 1, D::refuse}, {Step::download, "http://a", 2, D::go}}},
  };
  for (const Case& c : cases) {
    DownloadConsent consent;
    for (const Step& s : c.steps) {
      const milliseconds at(s.at);
      switch (s.what) {
        case Step::download: {
          const std::optional<std::string> origin = s.origin ? std::optional<std::string>(s.origin) : std::nullopt;
          EXPECT_EQ(consent.start(origin, at), s.expected) << c.name << ": " << (s.origin ? s.origin : "none");
          break;
        }
        case Step::action:
          consent.user_action(s.origin, at);
          break;
        case Step::allow:
        case Step::block:
          consent.answer(s.origin, s.what == Step::allow);
          break;
        case Step::gone:
        case Step::gone_waiting:
          EXPECT_EQ(consent.question_gone(s.origin, s.what == Step::gone_waiting), s.expected == D::ask)
              << c.name << ": gone at " << s.at;
          break;
      }
    }
  }
  // Fifty downloads with no user action: one question.
  DownloadConsent consent;
  int asked = 0;
  for (int i = 0; i < 50; ++i) asked += consent.start("http://127.0.0.1:3002", milliseconds(i)) == D::ask;
  EXPECT_EQ(asked, 1);
  // A storm: three hundred origins ask, every one is blocked, and clicks
  // on the page between the answers let none of them through.
  DownloadConsent storm;
  auto origin = [](int i) { return "http://127.0.0." + std::to_string(2 + i / 100) + ":" + std::to_string(4000 + i); };
  for (int i = 0; i < 300; ++i) EXPECT_EQ(storm.start(origin(i), milliseconds(0)), D::ask);
  for (int i = 0; i < 300; ++i) {
    storm.answer(origin(i), false);
    storm.user_action("http://localhost:3001", milliseconds(i));
    for (int j = 0; j <= i; ++j) EXPECT_EQ(storm.start(origin(j), milliseconds(i)), D::refuse) << origin(j);
  }
}

TEST(DownloadConsent, TheOriginNamed) {
  struct Case {
    const char* request;
    const char* page;
    bool page_is_one_origin;
    std::optional<std::string> origin;  // nothing: refused without a question
  } cases[] = {
      {"http://127.0.0.1:3002/files/a.bin?x=1", "http://localhost:3001/", false, "http://127.0.0.1:3002"},
      {"HTTPS://Example.COM:443/a", "http://localhost:3001/", false, "https://example.com"},
      {"http://user:pass@example.com:8080/a", "", false, "http://example.com:8080"},
      // A blob is its maker's, the web application's or a frame's.
      {"blob:http://localhost:3001/0b5f-11", "http://localhost:3001/", false, "http://localhost:3001"},
      {"blob:http://127.0.0.2:3002/0b5f-11", "http://localhost:3001/", false, "http://127.0.0.2:3002"},
      // A sandboxed frame's or a data: document's blob: an opaque maker.
      {"blob:null/0b5f-11", "http://localhost:3001/", true, std::nullopt},
      // data: is the page's only where nothing else could have made it.
      {"data:text/plain,hi", "http://localhost:3001/chat", true, "http://localhost:3001"},
      {"DATA:text/plain,hi", "http://localhost:3001/chat", true, "http://localhost:3001"},
      {"data:text/plain,hi", "http://localhost:3001/chat", false, std::nullopt},
      {"data:text/plain,hi", "about:blank", true, std::nullopt},
      {"data:text/plain,hi", "data:text/html,<a>", true, std::nullopt},
      {"data:text/plain,hi", "", true, std::nullopt},
      {"app://localhost/index.html", "app://localhost/", true, std::nullopt},
      {"", "http://localhost:3001/", true, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(download_origin(c.request, c.page, c.page_is_one_origin), c.origin) << c.request << " on " << c.page;
  }
  EXPECT_TRUE(download_origin_needs_page("data:,x"));
  EXPECT_FALSE(download_origin_needs_page("blob:http://localhost:3001/0b5f-11"));
  EXPECT_FALSE(download_origin_needs_page("http://localhost:3001/data:"));
  EXPECT_EQ(download_question_text("http://127.0.0.1:3002"), "http://127.0.0.1:3002 wants to download files");
}

TEST(DownloadProgress, SaysWhatHasArrivedOfWhat) {
  struct Case {
    std::uint64_t bytes;
    const char* text;
  } sizes[] = {
      {0, "0 bytes"},          {1, "1 byte"},          {999, "999 bytes"},          {1000, "1.0 kB"},
      {1234, "1.2 kB"},        {999949, "999.9 kB"},   {999950, "1.0 MB"},          {126000000, "126.0 MB"},
      {4000000000, "4.0 GB"},  {UINT64_MAX, "18.4 EB"},
  };
  for (const Case& c : sizes) EXPECT_EQ(byte_count(c.bytes), c.text) << c.bytes;
  EXPECT_EQ(download_progress_text("a.bin", 1200000, 3400000), "Downloading a.bin: 1.2 MB of 3.4 MB");
  EXPECT_EQ(download_progress_text("endless", 512, 0), "Downloading endless: 512 bytes");
}

TEST(Notices, StackedCollapsedAndLimited) {
  using std::chrono::milliseconds;
  using K = NoticeKind;
  auto texts = [](const Notices& notices) {
    std::vector<std::string> out;
    for (const Notices::Shown& s : notices.shown()) out.push_back(s.text);
    return out;
  };
  using Texts = std::vector<std::string>;

  // A burst of one kind is one notice with a count, saying the latest.
  Notices burst;
  for (int i = 1; i <= 12; ++i) burst.show(K::download_done, "Downloaded f" + std::to_string(i), milliseconds(i));
  EXPECT_EQ(texts(burst), Texts{"Downloaded f12 (12)"});

  // Different kinds stack, newest at the bottom; a running download's or a
  // question's notices never collapse.
  Notices kinds;
  kinds.show(K::opens_dropped, "dropped", milliseconds(0));
  Notices::Id first = kinds.show(K::download_progress, "a: 1 byte", milliseconds(1));
  kinds.show(K::download_progress, "b: 1 byte", milliseconds(2));
  kinds.show(K::opens_dropped, "dropped", milliseconds(3));
  EXPECT_EQ(texts(kinds), (Texts{"dropped (2)", "a: 1 byte", "b: 1 byte"}));
  // A finished download takes its progress notice's place ...
  kinds.update(first, "a: 2 bytes", milliseconds(4));
  const Notices::Id done = kinds.show(K::download_done, "Downloaded a", milliseconds(5), first);
  EXPECT_EQ(texts(kinds), (Texts{"dropped (2)", "Downloaded a", "b: 1 byte"}));
  EXPECT_FALSE(kinds.open(first));
  // ... or joins the finished one already shown, and its own goes.
  Notices::Id second = kinds.shown()[2].id;
  EXPECT_EQ(kinds.show(K::download_done, "Downloaded b", milliseconds(6), second), done);
  EXPECT_EQ(texts(kinds), (Texts{"dropped (2)", "Downloaded b (2)"}));

  // Closing one leaves the others in their order.
  Notices closing;
  closing.show(K::download_question, "http://a wants to download files", milliseconds(0));
  Notices::Id b = closing.show(K::download_question, "http://b wants to download files", milliseconds(0));
  closing.show(K::download_question, "http://c wants to download files", milliseconds(0));
  closing.close(b);
  EXPECT_EQ(texts(closing), (Texts{"http://a wants to download files", "http://c wants to download files"}));

  // At most kMostNoticesShown, the newest; the older wait their turn.
  Notices many;
  std::vector<Notices::Id> ids;
  for (int i = 0; i < 6; ++i) ids.push_back(many.show(K::download_progress, "d" + std::to_string(i), milliseconds(i)));
  EXPECT_EQ(texts(many), (Texts{"d2", "d3", "d4", "d5"}));
  many.close(ids[5]);
  EXPECT_EQ(texts(many), (Texts{"d1", "d2", "d3", "d4"}));
}

TEST(Notices, ARunningDownloadStaysInView) {
  using std::chrono::milliseconds;
  using K = NoticeKind;
  auto texts = [](const Notices& notices) {
    std::vector<std::string> out;
    for (const Notices::Shown& s : notices.shown()) out.push_back(s.text);
    return out;
  };
  using Texts = std::vector<std::string>;
  // Four questions and a burst of failures after a running download: the
  // download keeps its place, the newest of the others fill the rest.
  Notices notices;
  const Notices::Id running = notices.show(K::download_progress, "running", milliseconds(0));
  std::vector<Notices::Id> questions;
  for (const char* origin : {"a", "b", "c", "d"}) {
    questions.push_back(notices.show(K::download_question, origin, milliseconds(1)));
  }
  notices.show(K::download_failed, "failed", milliseconds(2));
  notices.show(K::download_failed, "failed", milliseconds(3));
  EXPECT_EQ(texts(notices), (Texts{"running", "c", "d", "failed (2)"}));
  // Its progress changes in place.
  notices.update(running, "running on", milliseconds(4));
  EXPECT_EQ(texts(notices), (Texts{"running on", "c", "d", "failed (2)"}));
  // Answered questions make room for the ones that waited.
  notices.close(questions[3]);
  EXPECT_EQ(texts(notices), (Texts{"running on", "b", "c", "failed (2)"}));
  // Its end takes its place, among the others again.
  notices.show(K::download_done, "done", milliseconds(5), running);
  EXPECT_EQ(texts(notices), (Texts{"a", "b", "c", "failed (2)"}));

  // Two running downloads and a storm of questions: both stay.
  Notices storm;
  storm.show(K::download_progress, "one", milliseconds(0));
  for (int i = 0; i < 300; ++i) storm.show(K::download_question, "q" + std::to_string(i), milliseconds(i));
  storm.show(K::download_progress, "two", milliseconds(300));
  EXPECT_EQ(texts(storm), (Texts{"one", "q298", "q299", "two"}));
  // More running downloads than room: the newest of them, and a row kept
  // for a question, which no newer notice takes.
  struct Case {
    const char* name;
    int running;               // downloads d0, d1, ... shown first
    std::vector<K> then;       // then notices of these kinds, named by kind and place
    Texts expected;
  } cases[] = {
      {"five running, no question: the newest four", 5, {K::download_failed}, {"d1", "d2", "d3", "d4"}},
      {"five running and a question: the newest three and it", 5, {K::download_question}, {"d2", "d3", "d4", "q0"}},
      {"four running, a question, a newer failure: the question keeps its row",
       4,
       {K::download_question, K::download_failed},
       {"d1", "d2", "d3", "q0"}},
      {"four running, a failure, then a question", 4, {K::download_failed, K::download_question},
       {"d1", "d2", "d3", "q1"}},
      {"three running, two questions: the newer", 3, {K::download_question, K::download_question},
       {"d0", "d1", "d2", "q1"}},
      {"two running, a question, two failures: the newest fill the rest",
       2,
       {K::download_question, K::download_failed, K::opens_dropped},
       {"d0", "d1", "q0", "o2"}},
  };
  for (const Case& c : cases) {
    Notices column;
    int at = 0;
    for (int i = 0; i < c.running; ++i) column.show(K::download_progress, "d" + std::to_string(i), milliseconds(at++));
    for (std::size_t i = 0; i < c.then.size(); ++i) {
      const char* letter = c.then[i] == K::download_question ? "q" : c.then[i] == K::opens_dropped ? "o" : "f";
      column.show(c.then[i], letter + std::to_string(i), milliseconds(at++));
    }
    EXPECT_EQ(texts(column), c.expected) << c.name;
  }
}

TEST(Notices, OnlyWhatNeedsNoAnswerGoesByItself) {
  using std::chrono::milliseconds;
  using K = NoticeKind;
  Notices notices;
  notices.show(K::download_question, "question", milliseconds(0));
  notices.show(K::download_progress, "progress", milliseconds(0));
  EXPECT_EQ(notices.next_expiry(), std::nullopt);
  notices.show(K::download_failed, "failed", milliseconds(1000));
  notices.show(K::download_failed, "failed", milliseconds(5000));  // a burst: the lifetime starts again
  EXPECT_EQ(notices.next_expiry(), milliseconds(5000) + kNoticeLifetime);
  notices.expire(milliseconds(5000) + kNoticeLifetime - milliseconds(1));
  EXPECT_EQ(notices.shown().size(), 3u);
  notices.expire(milliseconds(5000) + kNoticeLifetime);
  ASSERT_EQ(notices.shown().size(), 2u);
  EXPECT_EQ(notices.shown()[0].text, "question");
  EXPECT_EQ(notices.shown()[1].text, "progress");
  // A new one of the kind after it went is a new notice, counted from one.
  notices.show(K::download_failed, "failed again", milliseconds(30000));
  EXPECT_EQ(notices.shown()[2].text, "failed again");
}

}  // namespace
}  // namespace shell
