// The Win32 side of the bridge: the transport's envelope, the sender's
// origin as the engine reports it, and requests through the real bridge over
// the application's own context, as the web view would hand them in.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

#include "shell/builder.hpp"
#include "shell/context.hpp"
#include "win32/host_queries.hpp"
#include "win32/transport.hpp"

namespace {

using namespace shell;
using namespace shell::win32;
using nlohmann::json;

const std::string kDoc = "0123456789abcdef0123456789abcdef";

TEST(Win32Bridge, EnvelopeFromTheTransport) {
  auto ok = parse_envelope(R"({"doc":")" + kDoc + R"(","request":"{\"id\":1}"})");
  ASSERT_TRUE(ok.ok()) << ok.error().message;
  EXPECT_EQ(ok->document, kDoc);
  EXPECT_EQ(ok->request, R"({"id":1})");

  for (const std::string& bad : {
           std::string("not json"),
           std::string("[]"),
           std::string(R"({"request":"x"})"),
           R"({"doc":")" + kDoc + R"("})",
           R"({"doc":")" + kDoc + R"(","request":{"id":1}})",
           std::string(R"({"doc":"../../x","request":"x"})"),
           std::string(R"({"doc":"","request":"x"})"),
           std::string(R"({"doc":42,"request":"x"})"),
       }) {
    EXPECT_FALSE(parse_envelope(bad).ok()) << bad;
  }
  // A request within the bridge's limit arrives whole even where escaping it
  // into the envelope doubles it; a longer text does not.
  const std::string big_request = R"({"id":1,"s":")" + std::string(bridge::kMaxMessageBytes - 64, '\\') + "\"}";
  auto big = parse_envelope(json{{"doc", kDoc}, {"request", big_request}}.dump());
  ASSERT_TRUE(big.ok()) << big.error().message;
  EXPECT_EQ(big->request, big_request);
  std::string huge = R"({"doc":")" + kDoc + R"(","request":")" + std::string(kMaxEnvelopeLength, 'a') + "\"}";
  EXPECT_FALSE(parse_envelope(huge).ok());
}

TEST(Win32Bridge, AnEnvelopeCostsNoMoreThanTheBridgesLimitsAllow) {
  // What a page puts around the two members is read past, never built; a
  // container as deep as the bridge refuses is refused before anything is
  // built, however deep the text goes.
  const std::string head = R"({"doc":")" + kDoc + R"(","request":"{\"id\":1}")";
  auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  const std::size_t limit = bridge::kMaxDepth;
  auto extra = parse_envelope(head + R"(,"pad":)" + nested(limit - 1) + R"(,"more":{"a":[1,2]}})");
  ASSERT_TRUE(extra.ok()) << extra.error().message;
  EXPECT_EQ(extra->request, R"({"id":1})");
  for (std::size_t depth : {limit, limit + 1, std::size_t{1} << 20}) {
    Result<Envelope> deep = parse_envelope(head + R"(,"pad":)" + nested(depth) + "}");
    ASSERT_FALSE(deep.ok()) << depth;
    EXPECT_EQ(deep.error().message, "nested too deeply") << depth;
  }
}

TEST(Win32Bridge, AnOverlongTextIsAnsweredFromItsStart) {
  // The request's start holds every kind of escape the envelope can have, so
  // that the cut falls inside each of them.
  const std::string request = "{\"id\":7,\"cmd\":\"plugin:app|version\",\"args\":{\"s\":\"q\\\"b\\\\n\\n\\u0001"
                              "\x01" "\x1f" "\xC3\xA9\xF0\x9F\x98\x80\\ud83d\\ude00" + std::string(100, 'x');
  const std::string envelope = json{{"doc", kDoc}, {"request", request}}.dump();
  const std::size_t from = envelope.find("\\\"s\\\"");
  ASSERT_NE(from, std::string::npos);
  for (std::size_t cut = from; cut < envelope.size() - 60; ++cut) {
    std::optional<std::string> posted = overlong_reply(std::string_view(envelope).substr(0, cut));
    ASSERT_TRUE(posted.has_value()) << envelope.substr(0, cut);
    json message = json::parse(*posted);
    EXPECT_EQ(message["doc"], kDoc);
    json reply = json::parse(message["reply"].get<std::string>());
    EXPECT_EQ(reply["id"], 7) << envelope.substr(0, cut);
    EXPECT_EQ(reply["ok"], false);
    EXPECT_EQ(reply["error"], "Malformed bridge message: message too large");
  }
  // A whole envelope followed by padding is answered the same way.
  std::optional<std::string> padded =
      overlong_reply(json{{"doc", kDoc}, {"request", R"({"id":8,"cmd":"x"})"}}.dump() + std::string(1000, ' '));
  ASSERT_TRUE(padded.has_value());
  EXPECT_EQ(json::parse(json::parse(*padded)["reply"].get<std::string>())["id"], 8);
  // Without a document to answer, nothing is posted.
  for (const std::string& start : {
           std::string(R"({"request":"{\"id\":1,\"cmd\":\"x)"),
           std::string(R"({"doc":"01234)"),
           std::string(R"({"doc":"Doc-1","request":"{\"id\":1,)"),
           std::string("not json at all"),
           std::string(),
       }) {
    EXPECT_FALSE(overlong_reply(start).has_value()) << start;
  }
}

TEST(Win32Bridge, RepliesAndEventsAreAddressedToTheDocument) {
  json reply = json::parse(reply_message(kDoc, R"({"id":1,"ok":true,"value":"x"})"));
  EXPECT_EQ(reply["doc"], kDoc);
  EXPECT_EQ(reply["reply"], R"({"id":1,"ok":true,"value":"x"})");
  EXPECT_FALSE(reply.contains("event"));
  json event = json::parse(event_message(kDoc, R"({"event":"e"})"));
  EXPECT_EQ(event["event"], R"({"event":"e"})");
  EXPECT_FALSE(event.contains("reply"));
}

const AppContext& app_context();

// Where the application's assets are served: its identifier is "ai.vanto.desktop".
constexpr AssetOrigin kAssets{"http", "desktop.vanto.ai.localhost"};

TEST(Win32Bridge, OnlyPagesOfTheAssetOriginAreLocal) {
  struct Case {
    const char* source;
    bool local;
  };
  for (const Case& c : {Case{"http://desktop.vanto.ai.localhost/index.html", true},
                        Case{"http://desktop.vanto.ai.localhost/", true},
                        Case{"http://DESKTOP.Vanto.ai.localhost/a?b#c", true},
                        Case{"http://desktop.vanto.ai.localhost:80/", true},
                        Case{"http://desktop.vanto.ai.localhost:8080/", false},
                        Case{"https://desktop.vanto.ai.localhost/", false},
                        Case{"http://user@desktop.vanto.ai.localhost/", false},
                        Case{"http://desktop.vanto.ai.localhost.example/", false},
                        Case{"http://vanto.ai.localhost/", false}, Case{"http://localhost:3001/", false},
                        Case{"about:blank", false}, Case{"", false}, Case{"not a url", false}}) {
    EXPECT_EQ(sender_origin(kAssets, c.source).local, c.local) << c.source;
  }
  EXPECT_EQ(sender_origin(kAssets, "http://localhost:3001/app").url.href(), "http://localhost:3001/app");
  // The host is the one start-up derives from the application's context.
  EXPECT_EQ(*asset_host_name(app_context().config.identifier), kAssets.host);
}

class NoWindows final : public bridge::Host {
 public:
  [[nodiscard]] std::vector<std::string> window_labels() const override { return {}; }
  [[nodiscard]] const bridge::WindowQueries* window(std::string_view) const override { return nullptr; }
  [[nodiscard]] std::vector<bridge::Monitor> monitors() const override { return {}; }
  [[nodiscard]] std::optional<bridge::Monitor> primary_monitor() const override { return std::nullopt; }
  [[nodiscard]] std::optional<bridge::PhysicalPosition> cursor_position() const override { return std::nullopt; }
};

// The application's own context, built as start-up builds it: on a thread
// with the large stack.
const AppContext& app_context() {
  static std::optional<AppContext> context;
  if (!context) {
    auto thread = Thread::spawn("context", 8u << 20, [] { context.emplace(create_context(kAppAssets)); });
    EXPECT_TRUE(thread.ok());
    thread->join();
  }
  return *context;
}

TEST(Win32Bridge, RequestsFromLocalAndRemotePagesThroughTheRealBridge) {
  bridge::Bridge bridge(app_context(), user_dirs());
  NoWindows host;
  auto ask = [&](const char* source, const std::string& text) {
    const bridge::Sender sender{.window_label = "main", .webview_label = "main", .origin = sender_origin(kAssets, source),
                                .document = kDoc};
    return json::parse(bridge.handle(sender, text, host).reply);
  };
  json local = ask("http://desktop.vanto.ai.localhost/index.html", R"({"id":7,"cmd":"plugin:app|name"})");
  EXPECT_EQ(local["id"], 7);
  EXPECT_EQ(local["ok"], true);
  EXPECT_EQ(local["value"], "VANTO AI");

  json remote = ask("http://localhost:3001/", R"({"id":8,"cmd":"plugin:app|name"})");
  EXPECT_EQ(remote["ok"], false);
  EXPECT_EQ(remote["error"], "Command plugin:app|name not allowed by ACL");

  json malformed = ask("http://desktop.vanto.ai.localhost/index.html", R"({"id":"x","cmd":1})");
  EXPECT_EQ(malformed["ok"], false);
}

TEST(Win32Bridge, UserFoldersComeFromTheSystem) {
  const bridge::UserDirs dirs = user_dirs();
  for (const char* name : {"Home", "Data", "LocalData", "Temp", "Resource"}) {
    EXPECT_TRUE(dirs.folders.contains(name)) << name;
  }
  auto local = bridge::resolve_directory("AppLocalData", dirs, "ai.vanto.desktop");
  ASSERT_TRUE(local.ok());
  EXPECT_EQ(local->filename(), "ai.vanto.desktop");
}

}  // namespace
