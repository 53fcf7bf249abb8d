// A context generated from another window list: unset fields take the
// shell's defaults, set ones read back exactly, order is kept.
#include <gtest/gtest.h>

#include "shell/context.hpp"

// Builds the context once with create_context and reads both window specs back by position, the
// first mostly at default values and the second with explicit settings. The ASSERT on the count
// protects the indexing below it, and the one on the url's alternative protects std::get, which
// throws on a mismatch.
TEST(TwoWindowContext, WindowsReadBackInListOrder) {
  shell::AppContext c = create_context(kAppAssets);
  ASSERT_EQ(c.config.app.windows.size(), 2u);

  const shell::WindowSpec& first = c.config.app.windows[0];
  // Supplies the expected title, so that check follows the shell's default, while 800 by 600 is
  // pinned.
  const shell::WindowSpec defaults;
  EXPECT_EQ(first.label, "main");
  EXPECT_EQ(first.title, defaults.title);
  EXPECT_EQ(first.width, 800.0);
  EXPECT_EQ(first.height, 600.0);
  EXPECT_FALSE(first.center);
  EXPECT_FALSE(first.min_width.has_value());

  const shell::WindowSpec& tools = c.config.app.windows[1];
  EXPECT_EQ(tools.label, "tools");
  EXPECT_FALSE(tools.create);
  EXPECT_EQ(tools.title, "Tools");
  EXPECT_EQ(tools.width, 400.5);
  EXPECT_EQ(tools.height, 300.0);
  EXPECT_EQ(tools.x, 10.0);
  EXPECT_EQ(tools.y, 20.0);
  EXPECT_FALSE(tools.resizable);
  EXPECT_EQ(tools.theme, shell::Theme::dark);
  EXPECT_EQ(tools.background_color, (shell::Color{0x08, 0x19, 0x2D, 0xFF}));
  ASSERT_TRUE(std::holds_alternative<shell::Url>(tools.url));
  const auto& url = std::get<shell::Url>(tools.url);
  EXPECT_EQ(url.host, "127.0.0.1");
  EXPECT_EQ(url.port, 8080);
  EXPECT_EQ(url.path, "/tools");
  EXPECT_EQ(url.query, "x=1");
}
