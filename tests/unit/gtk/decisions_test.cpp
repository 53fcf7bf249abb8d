// The Linux backend's own decision, without a window: whether a navigation
// waits for the loader page's paint.
#include <gtest/gtest.h>

#include "decisions.hpp"

namespace {

// The Linux backend's asset origin, as the core gives it.
const shell::AssetOrigin kAssets = *shell::asset_origin(shell::AssetServing::custom_scheme, "ai.vanto.desktop");

TEST(HoldNavigation, AwayFromAShellPageUntilItHasBeenPainted) {
  struct Case {
    const char* committed;
    const char* target;
    bool painted;
    bool hold;
  };
  const Case cases[] = {
      {"app://localhost/index.html", "http://localhost:3001", false, true},   // the loader page, not yet painted
      {"app://localhost/index.html", "http://localhost:3001", true, false},   // painted: go on
      {"app://localhost/index.html", "https://example.com/", false, true},    // any other origin
      {"app://localhost/index.html", "app://other/", false, true},            // another host of the scheme
      {"app://localhost/index.html", "app://localhost/next.html", false, false},  // within the shell's pages
      {"", "app://localhost/index.html", false, false},                      // the first load
      {"", "http://localhost:3001/", false, false},                          // nothing committed yet
      {"http://localhost:3001/", "http://localhost:3001/next", false, false},  // the web application moves on
      {"http://localhost:3001/", "app://localhost/index.html", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shell::gtk::hold_navigation(kAssets, c.committed, c.target, c.painted), c.hold)
        << c.committed << " -> " << c.target << (c.painted ? " (painted)" : "");
  }
}

}  // namespace
