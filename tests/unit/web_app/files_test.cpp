#include <gtest/gtest.h>

#include "web_app/files.hpp"

namespace shell {
namespace {

TEST(TopLevelLoad, NoLocalFileTakesTheWebApplicationsPlace) {
  struct Case {
    const char* target;
    bool allowed;
  } cases[] = {
      // What a dropped file becomes: its file: address, in any spelling.
      {"file:///home/user/notes.txt", false},
      {"file:///home/user/chat%20export.zip", false},
      {"FILE:///tmp/x", false},
      {"file://server/share/report.pdf", false},
      {"file:", false},
      {"  file:///tmp/x", false},
      // The web application, the shell's own pages, and the rest.
      {"http://localhost:3001/", true},
      {"https://login.example.com/?next=file:///x", true},
      {"app://localhost/index.html", true},
      {"about:blank", true},
      {"data:text/plain,file:///x", true},
      {"filesystem:http://localhost:3001/temporary/x", true},
      {"files:///tmp/x", true},
      // Not an address: the engine refuses it on its own.
      {"", true},
      {"no scheme", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(allows_top_level_load(c.target), c.allowed) << c.target;
  }
}

TEST(Drops, NoneOnTheShellsOwnPages) {
  const AssetOrigin app{"app", "localhost"};
  const AssetOrigin windows{"http", "desktop.vanto.ai.localhost"};
  struct Case {
    const AssetOrigin* origin;
    const char* committed;
    bool takes;
  } cases[] = {
      // The loader page and any page of the shell's origin.
      {&app, "app://localhost/", false},
      {&app, "app://localhost/index.html", false},
      {&app, "APP://LocalHost/index.html#top", false},
      {&app, "app://localhost/__shell/offline.html?address=x", false},
      {&windows, "http://desktop.vanto.ai.localhost/index.html", false},
      // The web application and every other page.
      {&app, "http://localhost:3001/", true},
      {&app, "http://localhost:3001/chat/7", true},
      {&app, "app://otherhost/index.html", true},
      {&windows, "http://localhost:3001/", true},
      {&windows, "https://desktop.vanto.ai.localhost/index.html", true},
      // Nothing committed yet, or an address that does not parse.
      {&app, "", true},
      {&app, "about:blank", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(page_takes_drops(*c.origin, c.committed), c.takes) << c.committed;
  }
}

}  // namespace
}  // namespace shell
