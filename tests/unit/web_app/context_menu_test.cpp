// The items the context menu keeps.
#include <gtest/gtest.h>

#include "web_app/context_menu.hpp"

namespace shell {
namespace {

TEST(ContextMenu, DeveloperAndNavigationItemsOnlyWithDeveloperTools) {
  for (MenuItem item : {MenuItem::inspect, MenuItem::back, MenuItem::forward, MenuItem::reload, MenuItem::stop}) {
    EXPECT_FALSE(keeps_menu_item(item, false)) << static_cast<int>(item);
    EXPECT_TRUE(keeps_menu_item(item, true)) << static_cast<int>(item);
  }
  EXPECT_TRUE(keeps_menu_item(MenuItem::other, false));
  EXPECT_TRUE(keeps_menu_item(MenuItem::other, true));
}

}  // namespace
}  // namespace shell
