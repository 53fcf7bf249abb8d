// The rules both backends share, as tables: the size a window opens with and
// its limits, what it offers the user, developer tools, the asset origin's
// addresses, the data folder's and the asset host's names. Each backend calls these with its
// own units and origin; the cases below use both.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "shell/origin_rules.hpp"
#include "shell/window_rules.hpp"

namespace {

using shell::PixelSize;
using shell::WindowSpec;

// Checks the arithmetic and decisions that turn a window definition and an application identifier
// into pixel sizes, abilities, addresses and names. The size cases build a WindowSpec, mostly
// through sized(), which takes unscaled width and height first and leaves an omitted limit unset,
// then pass it on with a scale and, where it matters, a work area and frame. The address cases
// compare text or parsed URLs with one of two constant origins. The cases share no mutable state,
// so they can run in any order.
WindowSpec sized(double w, double h, std::optional<double> min_w = {}, std::optional<double> min_h = {},
                 std::optional<double> max_w = {}, std::optional<double> max_h = {}) {
  WindowSpec spec;
  spec.width = w;
  spec.height = h;
  spec.min_width = min_w;
  spec.min_height = min_h;
  spec.max_width = max_w;
  spec.max_height = max_h;
  return spec;
}

TEST(OpeningSize, ClampsToTheLimitsWithTheMinimumWinning) {
  struct Case {
    const char* what;
    WindowSpec spec;
    double scale;
    PixelSize size;
  };
  // Sizes are scaled and rounded to the nearest pixel: at 1.25, 1001 gives 1251.25 and becomes
  // 1251, while 3 gives 3.75 and becomes 4. In the conflicting row the width 1280 exceeds the
  // maximum 800, yet the result is the minimum 900. Zero and negative sizes end at 1, so a window
  // has at least one pixel each way.
  const Case cases[] = {
      {"as defined", sized(1280, 840, 900, 600), 1.0, {1280, 840}},
      {"at 150 %", sized(1280, 840, 900, 600), 1.5, {1920, 1260}},
      {"at 125 %, rounded", sized(1001, 3), 1.25, {1251, 4}},
      {"raised to the minimum", sized(100, 840, 900), 1.0, {900, 840}},
      {"held to the maximum", sized(1280, 840, {}, {}, {}, 500), 1.0, {1280, 500}},
      {"minimum above maximum: the minimum wins", sized(1280, 840, 900, {}, 800), 1.0, {900, 840}},
      {"never empty", sized(0, -5), 1.0, {1, 1}},
  };
  // Without a work area the overflow rule has nothing to fit the window into, so these rows see
  // the limits alone.
  for (const Case& c : cases) EXPECT_EQ(shell::opening_size(c.spec, c.scale, std::nullopt), c.size) << c.what;
}

TEST(OpeningSize, PreventOverflowKeepsTheWholeWindowWithinTheWorkArea) {
  struct Case {
    const char* what;
    // Unset and false both leave the size alone, true fits the window to the work area, and a Size
    // does the same after taking off a margin.
    std::optional<shell::PreventOverflow> rule;
    double scale;
    std::optional<PixelSize> work;
    PixelSize frame;
    PixelSize size;
  };
  // The room left is the work area less the scaled margin less the frame, which is already in
  // pixels. At 1.5 a margin of 100 by 50 becomes 150 by 75, so the width is 1600 - 150 - 16 = 1434
  // and the height 1000 - 75 - 39 = 886. This step comes after the limits and may go below the
  // minimum of 900 by 600, as the 800 by 500 row shows. A margin larger than the screen leaves a
  // negative room, which ends at 1.
  const Case cases[] = {
      {"no rule: the definition wins", std::nullopt, 1.0, PixelSize{1024, 700}, {}, {1280, 840}},
      {"rule off", false, 1.0, PixelSize{1024, 700}, {}, {1280, 840}},
      {"rule on", true, 1.0, PixelSize{1024, 700}, {}, {1024, 700}},
      {"with a margin", shell::Size{24, 40}, 1.0, PixelSize{1024, 700}, {}, {1000, 660}},
      {"the frame counts", true, 1.0, PixelSize{1024, 700}, {16, 39}, {1008, 661}},
      {"margin scales, frame does not", shell::Size{100, 50}, 1.5, PixelSize{1600, 1000}, {16, 39}, {1434, 886}},
      {"over the minimum too", true, 1.0, PixelSize{800, 500}, {}, {800, 500}},
      {"fits already", true, 1.0, PixelSize{3840, 2100}, {16, 39}, {1280, 840}},
      {"no monitor known", true, 1.0, std::nullopt, {}, {1280, 840}},
      {"margin larger than the screen", shell::Size{5000, 5000}, 1.0, PixelSize{1024, 700}, {}, {1, 1}},
  };
  for (const Case& c : cases) {
    WindowSpec spec = sized(1280, 840, 900, 600);
    spec.prevent_overflow = c.rule;
    EXPECT_EQ(shell::opening_size(spec, c.scale, c.work, c.frame), c.size) << c.what;
  }
}

TEST(SizeLimits, IncludeTheFrameAndLeaveUnsetDimensionsOpen) {
  const PixelSize frame{16, 39};
  // With no limit in either dimension the whole pair stays unset, rather than holding zeros or the
  // frame's size.
  const shell::SizeLimits none = shell::size_limits(WindowSpec{}, 1.0, frame);
  EXPECT_FALSE(none.min);
  EXPECT_FALSE(none.max);

  const shell::SizeLimits at150 = shell::size_limits(sized(1280, 840, 900, 600), 1.5, frame);
  // The limits describe the outer window: 900 by 600 is scaled to 1350 by 900 first, and the frame
  // is added afterwards without scaling.
  EXPECT_EQ(at150.min, (PixelSize{1350 + 16, 900 + 39}));
  EXPECT_FALSE(at150.max);

  // Only the minimum height and the maximum width are set here. One set dimension is enough to
  // produce a pair, so the other needs a value that means no limit.
  const shell::SizeLimits capped = shell::size_limits(sized(1200, 600, {}, 300, 1000), 1.0, frame);
  // The open width is a bare 0 without the frame's 16, while the height is 300 + 39.
  EXPECT_EQ(capped.min, (PixelSize{0, 339}));
  // The open height stays exactly kUnlimited, with no frame added, while the width is 1000 + 16.
  EXPECT_EQ(capped.max, (PixelSize{1016, shell::kUnlimited}));
}

TEST(WindowAbilities, MaximizingNeedsResizing) {
  struct Case {
    bool resizable, maximizable, minimizable, closable;
    shell::WindowAbilities can;
  };
  // The second row is the one that matters: maximizable is set, but a window that cannot be
  // resized loses that ability as well. The other flags pass through on their own.
  const Case cases[] = {
      {true, true, true, true, {true, true, true, true}},
      {false, true, true, true, {false, false, true, true}},
      {true, false, true, true, {true, false, true, true}},
      {true, true, false, false, {true, true, false, false}},
  };
  for (const Case& c : cases) {
    WindowSpec spec;
    spec.resizable = c.resizable;
    spec.maximizable = c.maximizable;
    spec.minimizable = c.minimizable;
    spec.closable = c.closable;
    EXPECT_EQ(shell::window_abilities(spec), c.can) << c.resizable << c.maximizable << c.minimizable << c.closable;
  }
}

TEST(Devtools, AsDefinedElseOnlyInDebugBuilds) {
  // The same spec is used throughout, so the order counts: while devtools is unset the debug flag
  // decides, and once it is set the definition wins in both directions.
  WindowSpec spec;
  EXPECT_FALSE(shell::devtools_enabled(spec, false));
  EXPECT_TRUE(shell::devtools_enabled(spec, true));
  spec.devtools = false;
  EXPECT_FALSE(shell::devtools_enabled(spec, true));
  spec.devtools = true;
  EXPECT_TRUE(shell::devtools_enabled(spec, false));
}

// The two origins the backends use: a custom scheme (Linux) and http with a
// reserved host (Windows).
constexpr shell::AssetOrigin kCustom{"app", "localhost"};
constexpr shell::AssetOrigin kHttp{"http", "app.localhost"};

TEST(AssetOrigin, PageAddressOfAnAppPath) {
  EXPECT_EQ(kCustom.serialize(), "app://localhost");
  EXPECT_EQ(shell::page_address(kCustom, shell::AppPath{"index.html"}), "app://localhost/index.html");
  EXPECT_EQ(shell::page_address(kHttp, shell::AppPath{"index.html"}), "http://app.localhost/index.html");
  // Two leading slashes come out as one, so a path written with or without them leads to the same
  // address.
  EXPECT_EQ(shell::page_address(kHttp, shell::AppPath{"//sub/page.html"}), "http://app.localhost/sub/page.html");
  EXPECT_EQ(shell::page_address(kCustom, shell::AppPath{"page.html#part"}), "app://localhost/page.html#part");
  // A complete URL ignores the origin it is passed with; this keeps a development server's address
  // intact.
  EXPECT_EQ(shell::page_address(kCustom, *shell::parse_url("http://localhost:3001/")), "http://localhost:3001/");
}

TEST(AssetOrigin, AssetPathOfARequest) {
  struct Case {
    const shell::AssetOrigin& origin;
    const char* address;
    std::optional<std::string> path;
  };
  // An address outside the origin gives nothing, which differs from the slash returned for the
  // origin's root. Port 80 is dropped for http only because it is that scheme's default.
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

TEST(AssetOrigin, LocalPagesAreThoseAtTheOrigin) {
  struct Case {
    const shell::AssetOrigin& origin;
    const char* page;
    bool local;
  };
  // A page is local only if scheme, host and port all agree, with the host compared without case.
  // A subdomain such as a.app.localhost is a different host, and a user name and password also
  // make the page foreign.
  const Case cases[] = {
      {kCustom, "app://localhost/index.html", true},  {kCustom, "app://LOCALHOST/", true},
      {kCustom, "app://localhost:8080/", false},      {kCustom, "http://localhost:3001/", false},
      {kHttp, "http://app.localhost/index.html", true}, {kHttp, "http://a.app.localhost/", false},
      {kHttp, "http://user:pw@app.localhost/", false},  {kHttp, "https://app.localhost/", false},
  };
  // The parsed URL is dereferenced unchecked, so each row needs a well-formed address; unparsable
  // text belongs in the request table above, which takes plain strings.
  for (const Case& c : cases) EXPECT_EQ(shell::is_local_page(c.origin, *shell::parse_url(c.page)), c.local) << c.page;
}

TEST(DataFolderName, TheIdentifierWhenItNamesOneFolderEverywhere) {
  EXPECT_EQ(*shell::data_folder_name("ai.vanto.desktop"), "ai.vanto.desktop");
  EXPECT_EQ(*shell::data_folder_name("com.example.app-2"), "com.example.app-2");
  for (const char* bad : {"", ".", "..", "a/b", "a\\b", "c:x", "a*", "a?", "a|b", "a<b", "a\"b", "dot.", "space ",
                          "tab\there"}) {
    // Refused identifiers are reported, not repaired: the message quotes the text exactly as
    // given.
    const auto name = shell::data_folder_name(bad);
    ASSERT_FALSE(name.ok()) << bad;
    EXPECT_EQ(name.error().message, "the application identifier \"" + std::string(bad) + "\" cannot name a folder");
  }
}

TEST(AssetHostName, TheIdentifierReversedUnderLocalhost) {
  // Reversing turns the identifier's order into that of a host name, with the most specific part
  // first. A part may begin with a digit, as 0a does.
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
  const std::string longest(63, 'a');
  EXPECT_EQ(*shell::asset_host_name("com." + longest), longest + ".com.localhost");
  // The rule applies to each label, so a_b.c fails for its first part and a.b- for its last. The
  // 64-letter label fails although the 63-letter one above passes.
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
