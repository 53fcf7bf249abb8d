// The Linux backend's own decisions, without a window: who sent a bridge
// message, and whether a navigation waits for the loader page's paint.
#include <gtest/gtest.h>

#include "decisions.hpp"

namespace {

using shell::gtk::Envelope;

TEST(SenderOrigin, LocalOnlyForTheTopDocumentOfAShellPageThatIsStillCommitted) {
  struct Case {
    const char* what;
    bool top;
    const char* reported;   // location.href in the shell's script world
    const char* committed;  // the web view's address at its last commit
    bool local;
  };
  const Case cases[] = {
      {"the loader page", true, "app://localhost/index.html", "app://localhost/index.html", true},
      {"a local page after pushState", true, "app://localhost/other?x#y", "app://localhost/index.html", true},
      {"the web application", true, "http://localhost:3001/", "http://localhost:3001/", false},
      {"remote page that sent, then navigated to the shell's origin", true, "http://localhost:3001/",
       "app://localhost/index.html", false},
      {"local page whose message arrives after a remote commit", true, "app://localhost/index.html",
       "http://localhost:3001/", false},
      {"a frame of the shell's origin inside a local page", false, "app://localhost/frame.html",
       "app://localhost/index.html", false},
      {"a remote frame inside a local page", false, "http://127.0.0.1:3001/frame", "app://localhost/index.html",
       false},
      {"another host of the scheme", true, "app://evil/index.html", "app://evil/index.html", false},
      {"the scheme with a port", true, "app://localhost:8080/", "app://localhost:8080/", false},
      {"http with the asset host", true, "http://localhost/index.html", "http://localhost/index.html", false},
      {"about:blank", true, "about:blank", "app://localhost/index.html", false},
      {"not an address", true, "", "", false},
  };
  for (const Case& c : cases) {
    Envelope e{.url = c.reported, .top = c.top, .document = "d", .request = "{}"};
    EXPECT_EQ(shell::gtk::sender_origin(e, c.committed).local, c.local) << c.what;
  }
  Envelope remote{.url = "http://localhost:3001/app?q", .top = true, .document = "d", .request = ""};
  EXPECT_EQ(shell::gtk::sender_origin(remote, "http://localhost:3001/").url.host, "localhost");
}

TEST(Envelope, ParsesOnlyTheTransportsShape) {
  auto ok = shell::gtk::parse_envelope(R"({"url":"app://localhost/","top":true,"doc":"ab","request":"{}"})");
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok->url, "app://localhost/");
  EXPECT_TRUE(ok->top);
  EXPECT_EQ(ok->document, "ab");
  EXPECT_EQ(ok->request, "{}");
  for (const char* bad : {"", "[]", "{}", R"({"url":1,"top":true,"doc":"a","request":"{}"})",
                          R"({"url":"x","top":"yes","doc":"a","request":"{}"})",
                          R"({"url":"x","top":true,"doc":"a","request":{}})"}) {
    EXPECT_FALSE(shell::gtk::parse_envelope(bad).ok()) << bad;
  }
}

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
    EXPECT_EQ(shell::gtk::hold_navigation(c.committed, c.target, c.painted), c.hold)
        << c.committed << " -> " << c.target << (c.painted ? " (painted)" : "");
  }
}

}  // namespace
