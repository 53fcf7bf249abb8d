// Admission of script-bridge requests: the application's own table, label
// and address patterns, origin classification, and the rule's branches on
// hand-made tables.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "acl_expected.hpp"
#include "shell/acl.hpp"
#include "shell/acl_resolve.hpp"
#include "shell/url.hpp"

namespace {

using namespace std::string_literals;

// Resolves the project's capability folder on the first call and shares the result among the tests
// that use the application's table. A folder that fails to resolve throws, so a test stops with
// the resolver's message and does not run against an empty table. A throw leaves the static unset,
// and the next call tries again.
const shell::Authority& app_authority() {
  static const shell::Authority authority = [] {
    auto acl = shell::resolve_capability_folder(VANTO_SOURCE_DIR "/capabilities");
    if (!acl) throw std::runtime_error(acl.error().message);
    return shell::Authority(std::move(acl->catalogue), std::move(acl->grants));
  }();
  return authority;
}

// Throws on text that does not parse, so a mistyped address fails the test by name and cannot pass
// as a page that was rightly refused.
shell::Url url(std::string_view text) {
  auto parsed = shell::parse_url(text);
  if (!parsed) throw std::runtime_error("bad test URL " + std::string(text) + ": " + parsed.error().message);
  return std::move(parsed).value();
}

// The first member marks the page as local. These tests set it by hand, so admission is tested
// apart from is_local_origin, which has its own tests below.
const shell::PageOrigin& local_page() {
  static const shell::PageOrigin origin{true, url("vanto://localhost/index.html")};
  return origin;
}

// A page marked as not local. Its address has the host localhost, which must not be enough to make
// it count as local.
const shell::PageOrigin& web_app() {
  static const shell::PageOrigin origin{false, url("http://localhost:3001/")};
  return origin;
}

// The argument order differs from AdmissionRequest: the origin comes before the webview here, so
// that the webview can default to "main". A test that changes only the window therefore still asks
// from a webview called "main".
shell::Admission admit(const shell::Authority& authority, std::string_view key, std::string_view window,
                       const shell::PageOrigin& origin, std::string_view webview = "main") {
  return authority.admit(shell::AdmissionRequest{key, window, webview, origin});
}

// ------------------------------------------------------------ the application's table

TEST(AppAdmission, EveryGrantedKeyIsAdmittedForALocalPageOfMain) {
  // The expected keys come from the handwritten list and not from the resolved table, so a grant
  // missing from the JSON shows up as a refusal here.
  const auto keys = acl_expected::granted_keys();
  // The default sets of the nine built-in areas add up to 8 + 4 + 5 + 22 + 8 + 1 + 12 + 4 + 28 =
  // 92. A change to a default set has to change this number too.
  ASSERT_EQ(keys.size(), 92u);
  for (const std::string& key : keys) {
    const auto a = admit(app_authority(), key, "main", local_page());
    EXPECT_EQ(a.verdict, shell::Verdict::admitted) << key;
    // Must be an ASSERT: the two checks after it index the first grant, which an empty list does
    // not have.
    ASSERT_EQ(a.grants.size(), 1u) << key;
    EXPECT_TRUE(std::holds_alternative<shell::LocalOrigin>(a.grants[0]->origin)) << key;
    EXPECT_FALSE(a.grants[0]->scope_id.has_value()) << key;
  }
}

TEST(AppAdmission, EveryGrantedKeyIsRefusedFromTheWebAppAndFromOtherWindows) {
  const shell::PageOrigin https_remote{false, url("https://vanto.ai/chat")};
  for (const std::string& key : acl_expected::granted_keys()) {
    EXPECT_EQ(admit(app_authority(), key, "main", web_app()).verdict, shell::Verdict::refused) << key;
    EXPECT_EQ(admit(app_authority(), key, "main", https_remote).verdict, shell::Verdict::refused) << key;
    // Labels are compared byte for byte: case, a leading space and a trailing zero byte each make
    // a different window. The s suffix matters for "main\0", since a plain literal converted to
    // std::string would stop at the zero and become the valid "main".
    for (const std::string& window : {"Main"s, "main2"s, ""s, "settings"s, " main"s, "main\0"s, "MAIN"s}) {
      const auto a = admit(app_authority(), key, window, local_page());
      EXPECT_EQ(a.verdict, shell::Verdict::refused) << key << " from window '" << window << "'";
      EXPECT_TRUE(a.grants.empty());
    }
    // No webview pattern is granted: a webview called "main" in another
    // window gets nothing.
    EXPECT_EQ(admit(app_authority(), key, "other", local_page(), "main").verdict, shell::Verdict::refused) << key;
  }
}

TEST(AppAdmission, CataloguedCommandsOutsideTheDefaultSetsAndLogAreRefused) {
  const auto keys = acl_expected::refused_catalogue_keys();
  ASSERT_EQ(keys.size(), 72u);  // 7 + 14 + 50 outside the sets, and log
  for (const std::string& key : keys) {
    EXPECT_EQ(admit(app_authority(), key, "main", local_page()).verdict, shell::Verdict::refused) << key;
  }
}

// These keys all begin with the exact prefix "plugin:", so the table decides them, and a key it
// does not hold is refused. Nothing is trimmed, case-folded or completed: "plugin:window|title "
// with a trailing space does not find the grant for "plugin:window|title".
TEST(AppAdmission, NearMissKeysAreRefused) {
  for (const std::string& key :
       {"plugin:window|title "s, "plugin:Window|title"s, "plugin:window|Title"s, "plugin:window|title\0"s,
        "plugin:window|"s, "plugin:"s, "plugin:core:window|title"s, "plugin:window:title"s, "plugin:window||title"s,
        "plugin:log|log"s, "plugin:window|set_title"s}) {
    EXPECT_EQ(admit(app_authority(), key, "main", local_page()).verdict, shell::Verdict::refused) << key;
  }
}

// Without the exact lower-case prefix "plugin:" at the very start, a key counts as an application
// command. "Plugin:window|title" therefore gives app_command on a local page, where the near
// misses above give refused. From a remote page the same key is refused outright.
TEST(AppAdmission, ApplicationCommandsAreNotFoundLocallyAndRefusedRemotely) {
  for (const std::string& key : {"greet"s, "window|title"s, ""s, "Plugin:window|title"s, " plugin:window|title"s}) {
    EXPECT_EQ(admit(app_authority(), key, "main", local_page()).verdict, shell::Verdict::app_command) << key;
    // From any window: the table does not govern application commands.
    EXPECT_EQ(admit(app_authority(), key, "other", local_page()).verdict, shell::Verdict::app_command) << key;
    EXPECT_EQ(admit(app_authority(), key, "main", web_app()).verdict, shell::Verdict::refused) << key;
  }
}

TEST(AppAdmission, FailureTexts) {
  EXPECT_EQ(shell::refusal_text("plugin:app|version"), "Command plugin:app|version not allowed by ACL");
  EXPECT_EQ(shell::refusal_text("plugin:window|close"), "Command plugin:window|close not allowed by ACL");
  EXPECT_EQ(shell::not_found_text("greet"), "Command greet not found");
  EXPECT_EQ(shell::not_found_text("title"), "Command title not found");
  // The key is quoted exactly as sent, bytes and all.
  EXPECT_EQ(shell::refusal_text("a\0b"s), "Command a\0b not allowed by ACL"s);
}

// ------------------------------------------------------------ label patterns

struct LabelCase {
  const char* pattern;
  // A std::string and not a C string, so that a case can hold a label with a zero byte in it, such
  // as "main\0"s.
  std::string label;
  bool matches;
};

// The pattern must cover the whole label: "main" rejects both "main2" and "mai". A star takes any
// run of characters, including none, and a question mark takes exactly one. A backslash makes the
// next character literal, even one that needs no escape. In "a*b*c" against "aXbYc" the stars take
// X and Y; "aXbY" fails because no c is left for the end. "a*a*a*a*b" against a long run of a's
// has many ways to split the label and no match.
TEST(LabelPattern, Matching) {
  const std::vector<LabelCase> cases = {
      {"main", "main", true},      {"main", "Main", false},     {"main", "main2", false},
      {"main", "", false},         {"main", "mai", false},      {"main", "main\0"s, false},
      {"main*", "main", true},     {"main*", "main-2", true},   {"main*", "xmain", false},
      {"*", "", true},             {"*", "anything", true},     {"**", "x", true},
      {"m?in", "main", true},      {"m?in", "min", false},      {"m?in", "maain", false},
      {"a*b*c", "aXbYc", true},    {"a*b*c", "abc", true},      {"a*b*c", "aXbY", false},
      {"*a", "bbbba", true},       {"*a", "bbbab", false},      {"a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaa", false},
      {"\\*", "*", true},          {"\\*", "x", false},         {"\\?", "?", true},
      {"\\?", "x", false},         {"a\\\\b", "a\\b", true},    {"\\m\\a\\i\\n", "main", true},
      {"panel-*", "panel-", true}, {"panel-*", "panel", false}, {"ü*", "u-x", false},
      {"ü*", "ü-x", true},
  };
  for (const auto& c : cases) {
    auto p = shell::LabelPattern::compile(c.pattern);
    // Stops the test here if the pattern did not compile, because the lines below read through p.
    ASSERT_TRUE(p.ok()) << c.pattern << ": " << p.error().message;
    EXPECT_EQ(p->matches(c.label), c.matches) << "'" << c.pattern << "' against '" << c.label << "'";
    // text() gives the pattern back as written, with its backslashes, and not an unescaped form.
    EXPECT_EQ(p->text(), c.pattern);
  }
}

// Each bad pattern is paired with a fragment of the error it must give, so a pattern refused for a
// different reason still fails the test. The last case shows that a backslash does not make a
// control character acceptable.
TEST(LabelPattern, MalformedPatternsAreRejected) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "empty"},
      {"main\\", "lone backslash"},
      {"ma\nin", "control character"},
      {"main\0"s, "control character"},
      {"\x7f", "control character"},
      {"a\\\t", "control character"},
  };
  for (const auto& [text, why] : cases) {
    auto p = shell::LabelPattern::compile(text);
    ASSERT_FALSE(p.ok()) << text;
    EXPECT_NE(p.error().message.find(why), std::string::npos) << p.error().message;
  }
}

// ------------------------------------------------------------ URL patterns

struct UrlCase {
  const char* pattern;
  const char* page;
  bool matches;
};

TEST(UrlPattern, Matching) {
  const std::vector<UrlCase> cases = {
      {"https://example.com", "https://example.com/any/path?q=1#f", true},
      {"https://example.com", "http://example.com/", false},
      {"https://example.com", "https://example.com:8443/", false},
      {"https://example.com", "https://example.com:443/", true},
      {"https://example.com:*", "https://example.com:8443/", true},
      {"https://example.com", "https://www.example.com/", false},
      {"https://*.example.com", "https://a.example.com/", true},
      {"https://*.example.com", "https://a.b.example.com/x", true},
      {"https://*.example.com", "https://example.com/", false},
      {"https://*.example.com", "https://evilexample.com/", false},
      {"https://*.example.com", "https://example.com.evil.net/", false},
      {"https://example.com/app/*", "https://example.com/app/chat", true},
      {"https://example.com/app/*", "https://example.com/other", false},
      {"https://example.com/", "https://example.com/", true},
      {"https://example.com/", "https://example.com/x", false},
      {"http://localhost:3001/*", "http://localhost:3001/chat", true},
      {"http://localhost:3001", "http://localhost:3000/", false},
      {"http://localhost:3001", "http://127.0.0.1:3001/", false},
      {"http://127.0.0.1:3001", "http://127.0.0.1:3001/", true},
      {"http://[::1]:3001", "http://[::1]:3001/", true},
      {"http://example.com", "vanto://example.com/", false},
  };
  for (const auto& c : cases) {
    auto p = shell::UrlPattern::compile(c.pattern);
    ASSERT_TRUE(p.ok()) << c.pattern << ": " << p.error().message;
    // The page goes through the URL parser first, so the pattern is matched against a parsed URL
    // and not against the raw text of the case.
    EXPECT_EQ(p->matches(url(c.page)), c.matches) << c.pattern << " against " << c.page;
  }
}

// compile fails on these, so a mistake in a capability is reported when the pattern is built and
// not hidden as a pattern that never matches. A host wildcard is accepted only as a leading "*."
// with a name after it. Ports outside 1 to 65535, user names, queries, fragments and upper-case
// schemes or hosts are refused as well.
TEST(UrlPattern, PatternsTheMatcherCannotDecideAreRejected) {
  for (const char* text :
       {"ftp://files.example.com/", "example.com", "*://example.com", "https://", "https:///path",
        "https://app.*.example.com", "https://*", "https://*.", "https://exa*mple.com", "https://user@example.com",
        "https://example.com#top", "https://example.com?x=1", "https://Example.com", "https://example.com:0",
        "https://example.com:65536", "https://example.com:x", "https://example.com:", "https://*.[::1]",
        "https://a..b", "HTTPS://example.com", "https://example.com/a\nb"}) {
    auto p = shell::UrlPattern::compile(text);
    ASSERT_FALSE(p.ok()) << text;
    // Looks for the shared phrase only, so the rest of each message can change freely.
    EXPECT_NE(p.error().message.find("cannot be matched"), std::string::npos) << p.error().message;
  }
}

// ------------------------------------------------------------ origins

struct OriginCase {
  const char* page;
  bool local;
};

TEST(Origin, CustomSchemeAssetOrigin) {
  const std::vector<OriginCase> cases = {
      {"vanto://localhost/index.html", true},  {"vanto://localhost/", true},
      {"vanto://LocalHost/x", true},           // a custom scheme's host is kept as written
      {"vanto://localhost:8080/", false},      {"vanto://other/index.html", false},
      {"vanto://user@localhost/", false},      {"http://localhost:3001/", false},
      {"http://localhost/", false},            {"https://localhost/", false},
      {"about:blank", false},                  {"data:text/html,hi", false},
      {"vanto:index.html", false},             {"file:///index.html", false},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::is_local_origin(url(c.page), "vanto", "localhost"), c.local) << c.page;
}

// The same rule when assets are served over http from vanto.localhost. The host must be equal, so
// neither its parent localhost nor its child a.vanto.localhost qualifies. Parsing an http URL
// lower-cases the host, which is why VANTO.LocalHost passes here.
TEST(Origin, HttpAssetOrigin) {
  const std::vector<OriginCase> cases = {
      {"http://vanto.localhost/index.html", true}, {"http://vanto.localhost:80/", true},  // default port drops out
      {"http://vanto.localhost:8080/", false},     {"https://vanto.localhost/", false},
      {"http://localhost:3001/", false},           {"http://vanto.localhost.evil.net/", false},
      {"http://a.vanto.localhost/", false},        {"http://user:pw@vanto.localhost/", false},
      {"http://VANTO.LocalHost/a?b#c", true},      {"http://localhost/", false},  // a parent host
      {"http://user@vanto.localhost/", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shell::is_local_origin(url(c.page), "http", "vanto.localhost"), c.local) << c.page;
  }
}

TEST(Origin, RegisteredSchemesAreLocalAndNothingIsLocalWithoutAnAssetScheme) {
  const std::string_view schemes[] = {"myapp"};
  // For a registered scheme the host does not matter: "anything" is not the asset host, yet the
  // page is local.
  EXPECT_TRUE(shell::is_local_origin(url("myapp://anything/x"), "vanto", "localhost", schemes));
  EXPECT_FALSE(shell::is_local_origin(url("other://anything/x"), "vanto", "localhost", schemes));
  // With an empty asset scheme, even the address that is local in the tests above is no longer
  // local.
  EXPECT_FALSE(shell::is_local_origin(url("vanto://localhost/"), "", "localhost"));
}

// ------------------------------------------------------------ the rule on hand-made tables

shell::LabelPattern label(std::string_view text) { return *shell::LabelPattern::compile(text); }
// Reads the result unchecked, as label does, so both helpers may only be given patterns that
// compile.
shell::UrlPattern pattern(std::string_view text) { return *shell::UrlPattern::compile(text); }

TEST(Admission, RemoteGrantsMatchRemotePagesTheirPatternAccepts) {
  shell::GrantTable table;
  // A grant lists, in order, its origin, its window patterns, its webview patterns and an optional
  // scope id. The hand-made grants below use the same order, and swapping the two pattern lists
  // would still compile.
  table.allowed_commands["plugin:path|join"].push_back(
      {shell::RemoteOrigin{pattern("http://localhost:3001/app/*")}, {label("main")}, {}, std::nullopt});
  // The catalogue is left empty, so the decision rests on the grant table alone; admission does
  // not need the command to be catalogued.
  const shell::Authority authority({}, std::move(table));

  const shell::PageOrigin app{false, url("http://localhost:3001/app/chat")};
  const shell::PageOrigin elsewhere{false, url("http://localhost:3001/admin")};
  const shell::PageOrigin other_port{false, url("http://localhost:3000/app/chat")};
  EXPECT_EQ(admit(authority, "plugin:path|join", "main", app).verdict, shell::Verdict::admitted);
  EXPECT_EQ(admit(authority, "plugin:path|join", "main", elsewhere).verdict, shell::Verdict::refused);
  EXPECT_EQ(admit(authority, "plugin:path|join", "main", other_port).verdict, shell::Verdict::refused);
  EXPECT_EQ(admit(authority, "plugin:path|join", "other", app).verdict, shell::Verdict::refused);
  // A remote grant never admits a local page, even one at a matching address.
  const shell::PageOrigin local_at_same_address{true, url("http://localhost:3001/app/chat")};
  EXPECT_EQ(admit(authority, "plugin:path|join", "main", local_at_same_address).verdict, shell::Verdict::refused);
}

// A grant needs a match on the window or on the webview, not on both. With no window patterns,
// webview "panel-1" is admitted from window "any". In the second request "panel-1" is the window's
// label, which is not tried against webview patterns.
TEST(Admission, WebviewPatternsAdmitOnTheirOwn) {
  shell::GrantTable table;
  table.allowed_commands["plugin:path|join"].push_back(
      {shell::LocalOrigin{}, {}, {label("panel-*")}, std::nullopt});
  const shell::Authority authority({}, std::move(table));
  EXPECT_EQ(admit(authority, "plugin:path|join", "any", local_page(), "panel-1").verdict, shell::Verdict::admitted);
  EXPECT_EQ(admit(authority, "plugin:path|join", "panel-1", local_page(), "main").verdict, shell::Verdict::refused);
}

// The scope ids 1, 2 and 3 serve as tags to tell the grants apart. Window "settings" matches the
// second grant by name and the third by the star, so 2 and 3 come back, in the order they were
// added.
TEST(Admission, OnlyTheMatchingGrantsAreHandedOn) {
  shell::GrantTable table;
  auto& grants = table.allowed_commands["plugin:path|join"];
  grants.push_back({shell::LocalOrigin{}, {label("main")}, {}, 1});
  grants.push_back({shell::LocalOrigin{}, {label("settings")}, {}, 2});
  grants.push_back({shell::LocalOrigin{}, {label("*")}, {}, 3});
  const shell::Authority authority({}, std::move(table));
  const auto a = admit(authority, "plugin:path|join", "settings", local_page());
  ASSERT_EQ(a.verdict, shell::Verdict::admitted);
  ASSERT_EQ(a.grants.size(), 2u);
  EXPECT_EQ(a.grants[0]->scope_id, 2u);
  EXPECT_EQ(a.grants[1]->scope_id, 3u);
}

// The denied entry names window "other", yet the request from "main" is refused although a grant
// matches it. An entry under the key in the denied map is enough; its window patterns do not limit
// it.
TEST(Admission, TheDeniedMapWinsOverGrants) {
  shell::GrantTable table;
  table.allowed_commands["plugin:path|join"].push_back({shell::LocalOrigin{}, {label("main")}, {}, std::nullopt});
  table.denied_commands["plugin:path|join"].push_back({shell::LocalOrigin{}, {label("other")}, {}, std::nullopt});
  const shell::Authority authority({}, std::move(table));
  EXPECT_EQ(admit(authority, "plugin:path|join", "main", local_page()).verdict, shell::Verdict::refused);
}

TEST(Admission, GovernedApplicationCommandsAreDecidedByTheTable) {
  shell::GrantTable table;
  // With this flag set, keys without the "plugin:" prefix go through the table as well. "farewell"
  // has no grant and so is refused, where an ungoverned table would answer app_command.
  table.app_commands_governed = true;
  table.allowed_commands["greet"].push_back({shell::LocalOrigin{}, {label("main")}, {}, std::nullopt});
  const shell::Authority authority({}, std::move(table));
  EXPECT_EQ(admit(authority, "greet", "main", local_page()).verdict, shell::Verdict::admitted);
  EXPECT_EQ(admit(authority, "greet", "other", local_page()).verdict, shell::Verdict::refused);
  EXPECT_EQ(admit(authority, "farewell", "main", local_page()).verdict, shell::Verdict::refused);
}

}  // namespace
