// The origin bar, as tables: which documents it names and how, so that no
// other site passes itself off as the web application; a failed certificate
// never secure; its texts and button; and what a recovery reloads.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "shell/url.hpp"
#include "web_app/origin_bar.hpp"

namespace shell {
namespace {

const AssetOrigin kAssets{"app", "localhost"};

TEST(OriginBar, NamesEveryOriginButTheWebApplicationsAndTheShells) {
  const Url web_app = *parse_url("http://localhost:3001/");
  struct Case {
    const char* uri;
    std::optional<OriginBar> bar;
  } cases[] = {
      {"http://localhost:3001/", std::nullopt},
      {"http://LOCALHOST:3001/chat?x#y", std::nullopt},
      {"http://localhost:3001", std::nullopt},
      {"blob:http://localhost:3001/1234", std::nullopt},
      {"app://localhost/index.html", std::nullopt},  // the loader
      {"APP://localhost/__shell/offline.html?address=x", std::nullopt},
      {"app://elsewhere/", OriginBar{"app:", false}},  // not where the shell serves its pages
      {"", std::nullopt},  // nothing committed yet
      {"http://127.0.0.1:3001/", OriginBar{"http://127.0.0.1:3001", false}},  // same port, another host
      {"http://localhost:3002/", OriginBar{"http://localhost:3002", false}},
      {"https://localhost:3001/", OriginBar{"https://localhost:3001", true}},
      {"https://accounts.example.com/signin?next=%2F", OriginBar{"https://accounts.example.com", true}},
      {"https://accounts.example.com:443/", OriginBar{"https://accounts.example.com", true}},
      {"http://user:secret@evil.example:8080/", OriginBar{"http://evil.example:8080", false}},
      {"https://bücher.example/", OriginBar{"https://xn--bcher-kva.example", true}},
      {"blob:https://evil.example/1234", OriginBar{"https://evil.example", true}},
      {"about:blank", OriginBar{"about:blank", false}},
      {"about:blank#x", OriginBar{"about:blank", false}},
      {"data:text/html,<h1>VANTO AI</h1>", OriginBar{"data:", false}},
      {"file:///home/user/page.html?x", OriginBar{"file:///home/user/page.html", false}},
      {"http://bücher..example/", OriginBar{std::string(kUnknownOrigin), false}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(origin_bar(c.uri, web_app, kAssets), c.bar) << c.uri;
  }
}

TEST(OriginBar, FollowsTheWebApplicationsOwnOriginAndTheShells) {
  const Url web_app = *parse_url("https://chat.vanto.ai/app/");
  EXPECT_EQ(origin_bar("https://chat.vanto.ai/other", web_app, kAssets), std::nullopt);
  EXPECT_EQ(origin_bar("http://chat.vanto.ai/app/", web_app, kAssets), (OriginBar{"http://chat.vanto.ai", false}));
  EXPECT_EQ(origin_bar("http://localhost:3001/", web_app, kAssets), (OriginBar{"http://localhost:3001", false}));
  // Where the shell serves its pages over http (Windows), they are that host's.
  const AssetOrigin http_assets{"http", "desktop.vanto.ai.localhost"};
  EXPECT_EQ(origin_bar("http://desktop.vanto.ai.localhost/__shell/offline.html", web_app, http_assets), std::nullopt);
  EXPECT_EQ(origin_bar("http://desktop.vanto.ai.localhost:8080/", web_app, http_assets),
            (OriginBar{"http://desktop.vanto.ai.localhost:8080", false}));
  EXPECT_EQ(origin_bar("app://localhost/", web_app, http_assets), (OriginBar{"app:", false}));
}

TEST(OriginBar, AFailedCertificateIsNeverSecure) {
  const Url web_app = *parse_url("http://localhost:3001/");
  EXPECT_EQ(origin_bar("https://self-signed.example/", web_app, kAssets, true),
            (OriginBar{"https://self-signed.example", false}));
  EXPECT_EQ(origin_bar("https://user:pw@self-signed.example:8443/x", web_app, kAssets, true),
            (OriginBar{"https://self-signed.example:8443", false}));
  EXPECT_EQ(origin_bar("https://self-signed.example/", web_app, kAssets, false),
            (OriginBar{"https://self-signed.example", true}));
  EXPECT_EQ(origin_bar("http://localhost:3001/", web_app, kAssets, true), std::nullopt);
}

TEST(OriginBar, Texts) {
  EXPECT_EQ(origin_bar_security_text(true), "Secure connection");
  EXPECT_EQ(origin_bar_security_text(false), "Not secure");
  EXPECT_EQ(origin_bar_button_text("VANTO AI"), "Back to VANTO AI");
}

TEST(OriginBar, TheButtonLandsOnlyOnTheWebApplication) {
  const Url web_app = *parse_url("http://localhost:3001/");
  EXPECT_TRUE(loads_web_app("http://localhost:3001/", web_app));
  EXPECT_TRUE(loads_web_app("http://LOCALHOST:3001/chat", web_app));
  EXPECT_FALSE(loads_web_app("http://127.0.0.2:3002/", web_app));  // the page went elsewhere instead
  EXPECT_FALSE(loads_web_app("https://localhost:3001/", web_app));
  EXPECT_FALSE(loads_web_app("about:blank", web_app));
  EXPECT_FALSE(loads_web_app("", web_app));
}

TEST(OriginBar, NamesWhoIsNotResponding) {
  const Url web_app = *parse_url("http://localhost:3001/");
  auto text = [&](const char* committed) {
    return not_responding_text("VANTO AI", origin_bar(committed, web_app, kAssets));
  };
  EXPECT_EQ(text("http://localhost:3001/chat"), "VANTO AI is not responding.");
  EXPECT_EQ(text("http://127.0.0.2:3002/away"), "http://127.0.0.2:3002 is not responding.");
  EXPECT_EQ(text("https://user:pw@evil.example/"), "https://evil.example is not responding.");
  EXPECT_EQ(text("data:text/html,hang"), "data: is not responding.");
}

TEST(OriginBar, RecoveryNeverReloadsAnotherOrigin) {
  const Url web_app = *parse_url("http://localhost:3001/");
  const std::optional<std::string> web_app_address = "http://localhost:3001/";
  const struct {
    const char* shown;
    std::optional<std::string> loads;  // nothing: the page shown, reloaded
  } cases[] = {
      {"http://localhost:3001/chat?draft=1", std::nullopt},
      {"http://localhost:3001/", std::nullopt},
      {"", std::nullopt},  // no document yet
      {"http://127.0.0.2:3002/loop", web_app_address},
      {"https://user:pw@evil.example/", web_app_address},
      {"https://localhost:3001/", web_app_address},  // another scheme is another origin
      {"data:text/html,hang", web_app_address},
      {"about:blank", web_app_address},
      {"not a url", web_app_address},
  };
  for (const auto& c : cases) EXPECT_EQ(recovery_address(c.shown, web_app, kAssets), c.loads) << c.shown;
  const std::string shell_page = kAssets.serialize() + "/__shell/process-failed";
  EXPECT_EQ(recovery_address(shell_page, web_app, kAssets), std::nullopt);
}

TEST(DocumentOrigin, NamedAsTheBarNamesIt) {
  EXPECT_EQ(document_origin_text("http://localhost:3001/chat?x#y"), "http://localhost:3001");
  EXPECT_EQ(document_origin_text("http://user:secret@evil.example:8080/"), "http://evil.example:8080");
  EXPECT_EQ(document_origin_text("blob:https://evil.example/1234"), "https://evil.example");
  EXPECT_EQ(document_origin_text("data:text/html,x"), "data:");
  EXPECT_EQ(document_origin_text("http://bücher..example/"), kUnknownOrigin);
}

}  // namespace
}  // namespace shell
