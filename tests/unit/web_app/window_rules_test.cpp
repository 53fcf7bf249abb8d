// The window rules both backends share, as tables: the size a window opens
// with and its limits, where it opens, what it offers the user, developer
// tools, and the windows pages open for themselves. Each backend calls these
// with its own units; the cases below use both.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "web_app/window_rules.hpp"

namespace {

using shell::PixelSize;
using shell::WindowSpec;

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
  const Case cases[] = {
      {"as defined", sized(1280, 840, 900, 600), 1.0, {1280, 840}},
      {"at 150 %", sized(1280, 840, 900, 600), 1.5, {1920, 1260}},
      {"at 125 %, rounded", sized(1001, 3), 1.25, {1251, 4}},
      {"raised to the minimum", sized(100, 840, 900), 1.0, {900, 840}},
      {"held to the maximum", sized(1280, 840, {}, {}, {}, 500), 1.0, {1280, 500}},
      {"minimum above maximum: the minimum wins", sized(1280, 840, 900, {}, 800), 1.0, {900, 840}},
      {"never empty", sized(0, -5), 1.0, {1, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(shell::opening_size(c.spec, c.scale, std::nullopt), c.size) << c.what;
}

TEST(OpeningSize, PreventOverflowKeepsTheWholeWindowWithinTheWorkArea) {
  struct Case {
    const char* what;
    std::optional<shell::PreventOverflow> rule;
    double scale;
    std::optional<PixelSize> work;
    PixelSize frame;
    PixelSize size;
  };
  const Case cases[] = {
      {"no rule: still fits the work area", std::nullopt, 1.0, PixelSize{1024, 700}, {}, {1024, 700}},
      {"rule off: still fits the work area", false, 1.0, PixelSize{1024, 700}, {}, {1024, 700}},
      {"no rule: the frame counts", std::nullopt, 1.0, PixelSize{1024, 700}, {16, 39}, {1008, 661}},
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

TEST(OpeningSize, FitsTheMonitorAndKeepsTheMinimumWhereItHasRoom) {
  struct Case {
    const char* what;
    WindowSpec spec;
    double scale;
    PixelSize work;
    PixelSize frame;
    PixelSize size;
  };
  const Case cases[] = {
      {"GTK at GDK_SCALE=2 on 1920 x 1080: 960 x 540 logical", sized(1280, 840, 900, 600), 1.0, {960, 540}, {},
       {960, 540}},
      {"Windows at 200 % on a 1920 x 1040 work area", sized(1280, 840, 900, 600), 2.0, {1920, 1040}, {16, 39},
       {1904, 1001}},
      {"the minimum holds where the monitor has room", sized(100, 840, 900, 600), 1.0, {1000, 700}, {}, {900, 700}},
      {"the minimum gives way where it has not", sized(100, 100, 900, 600), 1.0, {800, 500}, {10, 20}, {790, 480}},
      {"a maximum still holds inside", sized(1280, 840, {}, {}, 700, 500), 1.0, {1024, 700}, {}, {700, 500}},
      {"a window that fits is left alone", sized(1280, 840, 900, 600), 1.0, {1920, 1040}, {16, 39}, {1280, 840}},
  };
  for (const Case& c : cases) EXPECT_EQ(shell::opening_size(c.spec, c.scale, c.work, c.frame), c.size) << c.what;
}

TEST(SizeLimits, TheMinimumIsAtMostTheWorkArea) {
  const PixelSize frame{16, 39};
  const WindowSpec spec = sized(1280, 840, 900, 600);
  EXPECT_EQ(shell::size_limits(spec, 1.0, {}, PixelSize{960, 540}).min, (PixelSize{900, 540}));
  EXPECT_EQ(shell::size_limits(spec, 2.0, frame, PixelSize{1920, 1040}).min, (PixelSize{1816, 1040}));
  EXPECT_EQ(shell::size_limits(spec, 1.0, frame, PixelSize{3840, 2100}).min, (PixelSize{916, 639}));
  EXPECT_FALSE(shell::size_limits(sized(1280, 840), 1.0, frame, PixelSize{800, 500}).min);
}

TEST(SizeLimits, IncludeTheFrameAndLeaveUnsetDimensionsOpen) {
  const PixelSize frame{16, 39};
  const shell::SizeLimits none = shell::size_limits(WindowSpec{}, 1.0, frame);
  EXPECT_FALSE(none.min);
  EXPECT_FALSE(none.max);

  const shell::SizeLimits at150 = shell::size_limits(sized(1280, 840, 900, 600), 1.5, frame);
  EXPECT_EQ(at150.min, (PixelSize{1350 + 16, 900 + 39}));
  EXPECT_FALSE(at150.max);

  const shell::SizeLimits capped = shell::size_limits(sized(1200, 600, {}, 300, 1000), 1.0, frame);
  EXPECT_EQ(capped.min, (PixelSize{0, 339}));
  EXPECT_EQ(capped.max, (PixelSize{1016, shell::kUnlimited}));
}

TEST(WindowAbilities, MaximizingNeedsResizing) {
  struct Case {
    bool resizable, maximizable, minimizable, closable;
    shell::WindowAbilities can;
  };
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
  WindowSpec spec;
  EXPECT_FALSE(shell::devtools_enabled(spec, false));
  EXPECT_TRUE(shell::devtools_enabled(spec, true));
  spec.devtools = false;
  EXPECT_FALSE(shell::devtools_enabled(spec, true));
  spec.devtools = true;
  EXPECT_TRUE(shell::devtools_enabled(spec, false));
}

// Two monitors side by side, the right one at 150 % with a task bar at its
// top, as a backend reports them in its device pixels.
const shell::MonitorArea kLeft{.bounds = {0, 0, 1920, 1080}, .work = {0, 0, 1920, 1040}, .scale = 1.0};
const shell::MonitorArea kRight{.bounds = {1920, 0, 2880, 1620}, .work = {1920, 60, 2880, 1560}, .scale = 1.5};

WindowSpec placed(bool center, std::optional<double> x, std::optional<double> y) {
  WindowSpec spec = sized(1280, 840);
  spec.center = center;
  spec.x = x;
  spec.y = y;
  return spec;
}

TEST(Placement, TheMonitorUnderXAndYElseThePrimary) {
  const shell::MonitorArea monitors[] = {kLeft, kRight};
  struct Case {
    const char* what;
    WindowSpec spec;
    std::size_t primary;
    std::size_t monitor;
  };
  const Case cases[] = {
      {"no position: the primary", placed(true, std::nullopt, std::nullopt), 1, 1},
      {"x without y: the primary", placed(false, 2000, std::nullopt), 0, 0},
      {"on the right monitor", placed(false, 2000, 100), 0, 1},
      {"on the left monitor", placed(false, 100, 100), 1, 0},
      {"centred, x/y still choose the monitor", placed(true, 2000, 100), 0, 1},
      {"off every monitor: the primary", placed(false, -5000, 100), 1, 1},
      {"the first pixel past the left monitor", placed(false, 1920, 0), 0, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(shell::opening_monitor(c.spec, monitors, c.primary), c.monitor) << c.what;
}

TEST(Placement, CentredOrAtXAndYOrWhereTheSystemPutsIt) {
  using shell::PixelPoint;
  struct Case {
    const char* what;
    WindowSpec spec;
    const shell::MonitorArea& monitor;
    PixelSize frame;
    PixelSize inner;
    std::optional<PixelPoint> origin;
  };
  WindowSpec overflowing = placed(false, 1500, 900);
  overflowing.prevent_overflow = true;
  WindowSpec margin = placed(true, std::nullopt, std::nullopt);
  margin.width = 3000;
  margin.prevent_overflow = shell::Size{100, 40};
  WindowSpec left_of_work = placed(false, -300, -50);
  left_of_work.prevent_overflow = true;
  const Case cases[] = {
      {"centred on the work area", placed(true, std::nullopt, std::nullopt), kLeft, {}, {1280, 840},
       PixelPoint{320, 100}},
      {"centred with a frame", placed(true, std::nullopt, std::nullopt), kLeft, {16, 40}, {1280, 840},
       PixelPoint{312, 80}},
      {"centred on a scaled monitor", placed(true, std::nullopt, std::nullopt), kRight, {}, {1920, 1260},
       PixelPoint{1920 + 480, 60 + 150}},
      {"centre wins over x/y", placed(true, 2000, 100), kRight, {}, {1920, 1260}, PixelPoint{1920 + 480, 60 + 150}},
      {"at x/y", placed(false, 10, 20), kLeft, {}, {1280, 840}, PixelPoint{10, 20}},
      {"at x/y at the monitor's scale", placed(false, 1400, 100), kRight, {}, {1920, 1260}, PixelPoint{2100, 150}},
      {"x/y may leave the work area", placed(false, 1500, 900), kLeft, {}, {1280, 840}, PixelPoint{1500, 900}},
      {"unless the window must not overflow", overflowing, kLeft, {10, 30}, {1280, 840}, PixelPoint{630, 170}},
      {"nor past the work area's start", left_of_work, kLeft, {}, {1280, 840}, PixelPoint{0, 0}},
      {"a margin shrinks and places it", margin, kLeft, {}, {1820, 840}, PixelPoint{50, 100}},
      {"no position: the system's", placed(false, std::nullopt, std::nullopt), kLeft, {}, {1280, 840},
       std::nullopt},
  };
  for (const Case& c : cases) {
    const shell::Placement p = shell::place_on_monitor(c.spec, c.monitor, c.frame);
    EXPECT_EQ(p.inner, c.inner) << c.what;
    EXPECT_EQ(p.outer, (PixelSize{c.inner.width + c.frame.width, c.inner.height + c.frame.height})) << c.what;
    EXPECT_EQ(p.origin, c.origin) << c.what;
  }
}

TEST(NewWindowPlacement, AsAskedElseOverTheOpenerAlwaysInsideTheWorkArea) {
  using shell::PixelPoint;
  using shell::PixelRect;
  using shell::RequestedGeometry;
  struct Case {
    const char* what;
    RequestedGeometry asked;
    PixelRect opener;
    const shell::MonitorArea& monitor;
    PixelSize frame;
    PixelSize inner;
    PixelPoint origin;
  };
  const PixelRect main{100, 50, 1296, 880};  // 1280 x 840 content in a 16 x 40 frame
  const Case cases[] = {
      {"nothing asked: the opener's size, a little off its corner", {}, main, kLeft, {16, 40}, {1280, 840}, {132, 82}},
      {"a size: centred over the opener",
       {.width = 480, .height = 640},
       main,
       kLeft,
       {16, 40},
       {480, 640},
       {100 + (1296 - 496) / 2, 50 + (880 - 680) / 2}},
      {"one dimension: the other the opener's",
       {.width = 480},
       main,
       kLeft,
       {},
       {480, 880},
       {100 + (1296 - 480) / 2, 50}},
      {"a place and a size",
       {.x = 300, .y = 200, .width = 400, .height = 300},
       main,
       kLeft,
       {},
       {400, 300},
       {300, 200}},
      {"too small a size: the smallest",
       {.width = 10, .height = 0},
       main,
       kLeft,
       {},
       {100, 100},
       {100 + (1296 - 100) / 2, 50 + (880 - 100) / 2}},
      {"larger than the work area: shrinks to it",
       {.width = 5000, .height = 5000},
       main,
       kLeft,
       {16, 40},
       {1904, 1000},
       {0, 0}},
      {"a place off the monitor: moved inside",
       {.x = -400, .y = 5000, .width = 400, .height = 300},
       main,
       kLeft,
       {},
       {400, 300},
       {0, 1040 - 300}},
      {"past the right edge: moved left",
       {.x = 1800, .y = 10, .width = 400, .height = 300},
       main,
       kLeft,
       {},
       {400, 300},
       {1520, 10}},
      {"the opener near the bottom right: the offset stays inside",
       {},
       PixelRect{600, 500, 1296, 540},
       kLeft,
       {16, 40},
       {1280, 500},
       {1920 - 1296, 1040 - 540}},
      {"a scaled monitor: asked in logical pixels",
       {.width = 480, .height = 640},
       PixelRect{2000, 100, 1920, 1260},
       kRight,
       {},
       {720, 960},
       {2000 + (1920 - 720) / 2, 100 + (1260 - 960) / 2}},
      {"a scaled monitor's work area below its task bar",
       {.x = 1300, .y = 0, .width = 100, .height = 100},
       PixelRect{2000, 100, 1920, 1260},
       kRight,
       {},
       {150, 150},
       {1950, 60}},
  };
  for (const Case& c : cases) {
    const shell::Placement p = shell::new_window_placement(c.asked, c.opener, c.monitor, c.frame);
    EXPECT_EQ(p.inner, c.inner) << c.what;
    EXPECT_EQ(p.outer, (PixelSize{c.inner.width + c.frame.width, c.inner.height + c.frame.height})) << c.what;
    EXPECT_EQ(p.origin, std::optional<PixelPoint>(c.origin)) << c.what;
  }
}

TEST(PageWindowSpec, TheOpenersLookWithoutItsPlaceLimitsOrStates) {
  shell::WindowSpec opener;
  opener.title = "VANTO AI";
  opener.window_classname = "VantoWindow";
  opener.devtools = true;
  opener.zoom_hotkeys_enabled = true;
  opener.center = true;
  opener.x = 10;
  opener.y = 20;
  opener.min_width = 900;
  opener.min_height = 600;
  opener.max_width = 2000;
  opener.max_height = 1500;
  opener.prevent_overflow = shell::PreventOverflow{true};
  opener.parent = "other";
  opener.resizable = opener.maximizable = opener.minimizable = opener.closable = opener.decorations = false;
  opener.visible = opener.focus = opener.focusable = false;
  opener.fullscreen = opener.maximized = opener.always_on_top = opener.always_on_bottom = true;
  opener.skip_taskbar = opener.visible_on_all_workspaces = true;

  const shell::WindowSpec page = shell::page_window_spec(opener, 3);
  EXPECT_EQ(page.label, "page-window-3");
  EXPECT_FALSE(page.create);
  // Kept: the look and the web view's settings.
  EXPECT_EQ(page.title, "VANTO AI");
  EXPECT_EQ(page.window_classname, std::optional<std::string>("VantoWindow"));
  EXPECT_EQ(page.devtools, std::optional<bool>(true));
  EXPECT_TRUE(page.zoom_hotkeys_enabled);
  // Dropped: where it goes, its limits, its states.
  EXPECT_FALSE(page.center);
  for (const auto* unset : {&page.x, &page.y, &page.min_width, &page.min_height, &page.max_width, &page.max_height}) {
    EXPECT_FALSE(unset->has_value());
  }
  EXPECT_FALSE(page.prevent_overflow);
  EXPECT_FALSE(page.parent);
  for (bool on : {page.resizable, page.maximizable, page.minimizable, page.closable, page.decorations, page.visible,
                  page.focus, page.focusable}) {
    EXPECT_TRUE(on);
  }
  for (bool off : {page.fullscreen, page.maximized, page.always_on_top, page.always_on_bottom, page.skip_taskbar,
                   page.visible_on_all_workspaces}) {
    EXPECT_FALSE(off);
  }
  EXPECT_EQ(shell::page_window_spec(opener, 1).label, "page-window-1");
}

TEST(NewWindowPlacement, TheOpenersMonitorIsTheOneHoldingItsCentre) {
  const shell::MonitorArea monitors[] = {kLeft, kRight};
  EXPECT_EQ(shell::monitor_holding({960, 500}, monitors, 0), 0u);
  EXPECT_EQ(shell::monitor_holding({1920, 0}, monitors, 0), 1u);
  EXPECT_EQ(shell::monitor_holding({-10, 500}, monitors, 1), 1u) << "off every monitor: the primary";
}

}  // namespace
