// Desktop notifications: plain text naming their origin, with markup only
// where the notification service reads it.
#include <gtest/gtest.h>

#include "web_app/notifications.hpp"

namespace shell {
namespace {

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

}  // namespace
}  // namespace shell
