// The asset origin's addresses, and the data folder's and the asset host's
// names, as tables. Each backend serves with its own origin; the cases below
// use both.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "serving/origin_rules.hpp"

namespace {

// The two origins the backends use: a custom scheme (Linux) and http with a
// reserved host (Windows).
const shell::AssetOrigin kCustom{"app", "localhost"};
// Plain http has a default port, so an address that spells out port 80 still belongs to this
// origin, while port 8080 makes it another one.
const shell::AssetOrigin kHttp{"http", "app.localhost"};

TEST(AssetOrigin, OneRuleForBothWaysOfServing) {
  struct Case {
    shell::AssetServing serving;
    const char* identifier;
    std::optional<std::string> origin;  // nothing: an error
  };
  // The identifier matters only for http_host, where its parts are reversed and lowered:
  // Com.Example.App becomes app.example.com plus .localhost. That is why a_b passes with the
  // custom scheme but is an error as a host.
  const Case cases[] = {
      {shell::AssetServing::custom_scheme, "ai.vanto.desktop", "app://localhost"},
      {shell::AssetServing::custom_scheme, "a_b", "app://localhost"},  // no host is derived from it
      {shell::AssetServing::http_host, "ai.vanto.desktop", "http://desktop.vanto.ai.localhost"},
      {shell::AssetServing::http_host, "Com.Example.App", "http://app.example.com.localhost"},
      {shell::AssetServing::http_host, "a_b", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto origin = shell::asset_origin(c.serving, c.identifier);
    // Stops the test at a mismatch, because the lines below dereference the result whenever the
    // row expects an origin.
    ASSERT_EQ(origin.ok(), c.origin.has_value()) << c.identifier;
    if (c.origin) {
      EXPECT_EQ(origin->serialize(), *c.origin) << c.identifier;
    }
  }
}

TEST(AssetOrigin, PageAddressOfAnAppPath) {
  EXPECT_EQ(kCustom.serialize(), "app://localhost");
  EXPECT_EQ(shell::page_address(kCustom, shell::AppPath{"index.html"}), "app://localhost/index.html");
  EXPECT_EQ(shell::page_address(kHttp, shell::AppPath{"index.html"}), "http://app.localhost/index.html");
  // Leading slashes of the app path collapse into the single one after the host; kept as they are,
  // they would give a different path on the server.
  EXPECT_EQ(shell::page_address(kHttp, shell::AppPath{"//sub/page.html"}), "http://app.localhost/sub/page.html");
  EXPECT_EQ(shell::page_address(kCustom, shell::AppPath{"page.html#part"}), "app://localhost/page.html#part");
  // A page that is already a full URL passes through unchanged, and the origin plays no part.
  EXPECT_EQ(shell::page_address(kCustom, *shell::parse_url("http://localhost:3001/")), "http://localhost:3001/");
}

TEST(AssetOrigin, AssetPathOfARequest) {
  struct Case {
    const shell::AssetOrigin& origin;
    const char* address;
    std::optional<std::string> path;
  };
  // Scheme, host and port must all match, and a user name in front of the host is refused too. A
  // matching address yields its path and query, with a missing path read as a slash, so ?x alone
  // gives /?x. Near misses such as localhostx or app.localhost.evil.com show that the host is
  // compared whole, not by its beginning.
  const Case cases[] = {
      {kCustom, "app://localhost/", "/"},
      {kCustom, "app://localhost/index.html", "/index.html"},
      {kCustom, "app://localhost/a/b?x=1#f", "/a/b?x=1"},  // the fragment never reaches a server
      {kCustom, "app://localhost", "/"},
      {kCustom, "app://localhost?x", "/?x"},
      {kCustom, "APP://LocalHost/a", "/a"},  // scheme and host without case
      {kCustom, "app://localhost:1234/", std::nullopt},
      {kCustom, "app://localhostx/", std::nullopt},
      {kCustom, "app://user@localhost/", std::nullopt},
      {kCustom, "app://other/", std::nullopt},
      {kCustom, "http://localhost/", std::nullopt},
      {kCustom, "", std::nullopt},
      {kHttp, "http://app.localhost/", "/"},
      {kHttp, "HTTP://App.Localhost/a/b.js?x=1", "/a/b.js?x=1"},
      {kHttp, "http://app.localhost/page#frag", "/page"},
      {kHttp, "http://app.localhost", "/"},
      {kHttp, "http://app.localhost:80/x", "/x"},  // the default port is no port
      {kHttp, "http://app.localhost.evil.com/index.html", std::nullopt},
      {kHttp, "http://app.localhost:8080/index.html", std::nullopt},
      {kHttp, "https://app.localhost/index.html", std::nullopt},
      {kHttp, "http://localhost:3001/", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(shell::asset_request_path(c.origin, c.address), c.path) << c.address;
}

TEST(DataFolderName, TheIdentifierWhenItNamesOneFolderEverywhere) {
  EXPECT_EQ(*shell::data_folder_name("ai.vanto.desktop"), "ai.vanto.desktop");
  EXPECT_EQ(*shell::data_folder_name("com.example.app-2"), "com.example.app-2");
  // The refused names hold separators, a colon, wildcards, quotes or a control character, or end
  // in a dot or space, which Windows does not keep in folder names. A single or double dot would
  // name an existing directory instead of a new one.
  for (const char* bad : {"", ".", "..", "a/b", "a\\b", "c:x", "a*", "a?", "a|b", "a<b", "a\"b", "dot.", "space ",
                          "tab\there"}) {
    const auto name = shell::data_folder_name(bad);
    ASSERT_FALSE(name.ok()) << bad;
    EXPECT_EQ(name.error().message, "the application identifier \"" + std::string(bad) + "\" cannot name a folder");
  }
}

TEST(AssetHostName, TheIdentifierReversedUnderLocalhost) {
  const std::pair<const char*, const char*> good[] = {
      {"ai.vanto.desktop", "desktop.vanto.ai.localhost"},
      {"Com.Example.App-2", "app-2.example.com.localhost"},  // host names compare in lower case
      {"single", "single.localhost"},
      {"x1.0a", "0a.x1.localhost"},
  };
  for (const auto& [identifier, host] : good) {
    const auto name = shell::asset_host_name(identifier);
    ASSERT_TRUE(name.ok()) << identifier;
    EXPECT_EQ(*name, host) << identifier;
  }
  // A host label may have at most 63 characters, so this one just fits; the bad list below adds
  // one more letter to the same label to cross the limit.
  const std::string longest(63, 'a');
  EXPECT_EQ(*shell::asset_host_name("com." + longest), longest + ".com.localhost");
  // Each part between dots must be a valid label: not empty, no hyphen at either end, and only
  // ASCII letters, digits and hyphens. One bad part refuses the whole identifier.
  for (const std::string& bad : {std::string(), std::string("."), std::string("a..b"), std::string(".a"),
                                std::string("a."), std::string("a_b.c"), std::string("-a.b"), std::string("a.b-"),
                                std::string("a b"), std::string("caf\u00e9.app"), std::string("com." + longest + "a"),
                                std::string("a/b"), std::string("a:1")}) {
    const auto name = shell::asset_host_name(bad);
    ASSERT_FALSE(name.ok()) << bad;
    EXPECT_EQ(name.error().message, "the application identifier \"" + bad + "\" cannot name a host");
  }
}

}  // namespace
