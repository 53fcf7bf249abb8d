// The Win32 side of the bridge: what the shell posts back, and requests
// through the core's envelope reader and sender rule and the real bridge over
// the application's own context, as the web view hands them in. The
// envelope's own table is the core's (tests/unit/bridge/envelope_test.cpp).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <variant>

#include "shell/thread.hpp"
#include "shell/context.hpp"
#include "bridge/envelope.hpp"
#include "serving/origin_rules.hpp"
#include "win32/host_queries.hpp"
#include "win32/transport.hpp"

namespace {

using namespace shell;
using namespace shell::win32;
using nlohmann::json;

const std::string kDoc = "0123456789abcdef0123456789abcdef";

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

// Where the application's assets are served, as start-up asks the core for it.
const AssetOrigin& assets() {
  static const AssetOrigin origin = *asset_origin(AssetServing::http_host, app_context().config.identifier);
  return origin;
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
  EXPECT_EQ(assets().serialize(), "http://desktop.vanto.ai.localhost");
  // An envelope as the page's transport posts it, read and judged as the web
  // view does: the engine reports `source` for the message and the web view.
  auto ask = [&](const char* source, const std::string& text) {
    auto read = bridge::read_envelope(json{{"url", source}, {"top", true}, {"doc", kDoc}, {"request", text}}.dump());
    EXPECT_TRUE(std::holds_alternative<bridge::Envelope>(read));
    const auto& envelope = std::get<bridge::Envelope>(read);
    const bridge::Sender sender{.window_label = "main",
                                .webview_label = "main",
                                .origin = bridge::sender_origin(assets(), source, envelope.top, source),
                                .document = envelope.document};
    return json::parse(bridge.handle(sender, envelope.request, host).reply);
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
