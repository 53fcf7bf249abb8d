// The bridge's whole decision path without a window: requests in, replies
// and event deliveries out, over the application's real generated context
// (its grant table) and a hand-built one.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <utility>

#include "bridge/scripts.hpp"
#include "start/app_identity.hpp"
#include "bridge/bridge.hpp"
#include "shell/context.hpp"

namespace {

using nlohmann::json;
using shell::bridge::Bridge;
using shell::bridge::Sender;

// A screen of two monitors and one window labelled "main".
class FakeWindow final : public shell::bridge::WindowQueries {
 public:
  std::string title() const override { return "VANTO AI"; }
  // The numbers agree with each other: the outer height exceeds the inner by 1740 - 1680 = 60
  // pixels, and the inner area starts 300 - 240 = 60 pixels below the outer top edge. A query that
  // mixes up inner and outer therefore gives a visibly different answer.
  shell::bridge::PhysicalSize inner_size() const override { return {2560, 1680}; }
  shell::bridge::PhysicalSize outer_size() const override { return {2560, 1740}; }
  shell::bridge::PhysicalPosition inner_position() const override { return {640, 300}; }
  shell::bridge::PhysicalPosition outer_position() const override { return {640, 240}; }
  double scale_factor() const override { return 2.0; }
  // Two states are set and the others keep their defaults, so is_maximized must answer true and
  // is_fullscreen false.
  shell::bridge::WindowStates states() const override {
    shell::bridge::WindowStates s;
    s.maximized = true;
    s.focused = true;
    return s;
  }
  shell::Theme theme() const override { return shell::Theme::dark; }
  std::optional<shell::bridge::Monitor> current_monitor() const override { return left(); }

  // Covers x from 0 to 3839. The work area is 60 pixels shorter than the monitor (2100 against
  // 2160), so the two cannot be confused in an answer.
  static shell::bridge::Monitor left() {
    return {.name = "left", .position = {0, 0}, .size = {3840, 2160}, .work_position = {0, 0},
            .work_size = {3840, 2100}, .scale_factor = 2.0};
  }
  // Starts at x 3840, just where the left monitor ends, and is only 1080 high. A point such as
  // (4000, 2000) is therefore on neither monitor.
  static shell::bridge::Monitor right() {
    return {.name = "right", .position = {3840, 0}, .size = {1920, 1080}, .work_position = {3840, 0},
            .work_size = {1920, 1080}, .scale_factor = 1.0};
  }
};

// Knows a single window. For another label window() returns null, which the bridge reports to the
// page as "window not found".
class FakeHost final : public shell::bridge::Host {
 public:
  std::vector<std::string> window_labels() const override { return {"main"}; }
  // The pointer leads into this host, which keeps ownership, so it must not be used after the host
  // is gone.
  const shell::bridge::WindowQueries* window(std::string_view label) const override {
    return label == "main" ? &window_ : nullptr;
  }
  // The left monitor comes first. It is also the primary monitor and the one the window is on.
  std::vector<shell::bridge::Monitor> monitors() const override {
    return {FakeWindow::left(), FakeWindow::right()};
  }
  std::optional<shell::bridge::Monitor> primary_monitor() const override { return FakeWindow::left(); }
  std::optional<shell::bridge::PhysicalPosition> cursor_position() const override {
    return shell::bridge::PhysicalPosition{12, 34};
  }

 private:
  FakeWindow window_;
};

// Built once and kept until the program ends, so it outlives each bridge that the fixture makes
// from it.
const shell::AppContext& app_context() {
  static const shell::AppContext ctx = create_context(kAppAssets);
  return ctx;
}

// The folders as the platform's backend would find them.
shell::bridge::UserDirs dirs() {
  // Six folders are given on both platforms. Video is not among them, and PathCommands relies on
  // that to get the "not available" error.
  shell::bridge::UserDirs d;
#ifdef _WIN32
  d.folders = {{"Home", "C:\\Users\\u"}, {"Data", "C:\\Users\\u\\AppData\\Roaming"},
               {"LocalData", "C:\\Users\\u\\AppData\\Local"}, {"Cache", "C:\\Users\\u\\AppData\\Local"},
               {"Config", "C:\\Users\\u\\AppData\\Roaming"}, {"Temp", "C:\\Users\\u\\AppData\\Local\\Temp"}};
  // The starting point for resolve when no piece is absolute. Its drive also completes a path that
  // has a root but no drive, so /abs and z become C:\abs\z.
  d.cwd = "C:\\work\\here";
#else
  d.folders = {{"Home", "/home/u"}, {"Data", "/home/u/.local/share"}, {"LocalData", "/home/u/.local/share"},
               {"Cache", "/home/u/.cache"}, {"Config", "/home/u/.config"}, {"Temp", "/tmp"}};
  // The starting point for resolve when no piece is absolute: x and ../y become /work/here/y.
  d.cwd = "/work/here";
#endif
  return d;
}

// The platform's answer: path commands follow Windows rules in the Windows
// build and POSIX rules elsewhere.
json on_platform(const json& posix, const json& windows) {
#ifdef _WIN32
  (void)posix;
  // Callers pass both answers on every platform, so their tables read the same everywhere. The
  // answer not used is cast to void to keep the compiler from warning about an unused parameter.
  return windows;
#else
  (void)windows;
  return posix;
#endif
}

// The sender that the project's grant table admits: a local page in the window "main". The
// document id tells apart the pages that a web view shows one after another, and event deliveries
// carry it.
Sender local_main(std::string document = "doc-1") {
  Sender s{.window_label = "main", .webview_label = "main", .origin = {}, .document = std::move(document)};
  s.origin.local = true;
  // Dereferenced without a check, so the literal must be a URL that parse_url accepts.
  s.origin.url = *shell::parse_url("app://localhost/index.html");
  return s;
}

// Differs from local_main only in its origin. Window, web view and document stay the same, so when
// one is refused and the other admitted, the origin is the reason.
Sender remote_main() {
  Sender s = local_main();
  s.origin.local = false;
  s.origin.url = *shell::parse_url("http://localhost:3001/");
  return s;
}

// Builds a well-formed message. Left out, args becomes an empty object, not null.
json request(int id, std::string_view cmd, json args = json::object()) {
  return json{{"id", id}, {"cmd", cmd}, {"args", std::move(args)}};
}

// The test framework makes a new fixture object for each test, so each starts with its own bridge
// and no listeners. The helpers send requests as text and parse the text that comes back, as a
// page would have to.
class BridgeTest : public ::testing::Test {
 protected:
  // Keeps the reply and drops the event deliveries. Tests that look at deliveries call
  // bridge.handle themselves.
  json ask(const Sender& sender, const json& req) { return json::parse(bridge.handle(sender, req.dump(), host).reply); }
  // Sends the text as it stands, which the malformed cases need because dump() can only produce
  // valid JSON.
  json ask_text(const Sender& sender, std::string_view text) {
    return json::parse(bridge.handle(sender, text, host).reply);
  }
  // Asks as the local page of "main" and expects success. The check does not stop the test, and a
  // reply without a value then reads as null, so the caller's own comparison usually fails as
  // well.
  json value(const json& req) {
    json reply = ask(local_main(), req);
    EXPECT_EQ(reply["ok"], true) << reply.dump();
    return reply["value"];
  }
  // Expects a failure and also checks that the reply carries the id of the request. A reply
  // without an error text gives an empty string.
  std::string error(const Sender& sender, const json& req) {
    json reply = ask(sender, req);
    EXPECT_EQ(reply["ok"], false) << reply.dump();
    EXPECT_EQ(reply["id"], req["id"]);
    return reply.value("error", "");
  }

  FakeHost host;
  // The host is not part of the bridge but is passed to each handle call, so one bridge can answer
  // from whatever host it is given.
  Bridge bridge{app_context(), dirs()};
};

// ------------------------------------------------------------ admission and texts

TEST_F(BridgeTest, LocalPageOfMainGetsItsAnswers) {
  EXPECT_EQ(value(request(1, "plugin:app|version")), VANTO_APP_VERSION);
  EXPECT_EQ(value(request(2, "plugin:app|name")), "VANTO AI");
  EXPECT_EQ(value(request(3, "plugin:app|zelmo_version")), std::string(shell::bridge::kShellVersion));
  EXPECT_EQ(value(request(4, "plugin:app|identifier")), "ai.vanto.desktop");
  // value() has already checked that the request succeeded, so this null is the answer itself and
  // not a sign of an error.
  EXPECT_TRUE(value(request(5, "plugin:app|bundle_type")).is_null());
  // An id unlike the running numbers above, to see that the reply returns the request's own id.
  json reply = ask(local_main(), request(77, "plugin:app|version"));
  EXPECT_EQ(reply["id"], 77);
}

TEST_F(BridgeTest, RefusalsAndNotFoundTexts) {
  // "main2" begins with "main", so this sender is refused only if the pattern has to match the
  // whole label and not just its start.
  Sender other_window = local_main();
  other_window.window_label = "main2";
  other_window.webview_label = "main2";
  struct Case {
    const char* what;
    Sender sender;
    const char* key;
    const char* text;
  };
  // Two outcomes are told apart. A refusal quotes the full key, as in plugin:window|close. A
  // command that is admitted but has no handler is "not found" under its short name, as with "new"
  // for plugin:image|new. The remote page gets the refusal even for the unknown greet, while the
  // local page learns that it does not exist. Keys are compared with case, so plugin:App|version
  // is not the granted plugin:app|version.
  const Case cases[] = {
      {"remote page, granted key", remote_main(), "plugin:app|version", "Command plugin:app|version not allowed by ACL"},
      {"remote page, app command", remote_main(), "greet", "Command greet not allowed by ACL"},
      {"local page, another window", other_window, "plugin:window|title",
       "Command plugin:window|title not allowed by ACL"},
      {"local page, not in a default set", local_main(), "plugin:window|close",
       "Command plugin:window|close not allowed by ACL"},
      {"local page, the log area", local_main(), "plugin:log|log", "Command plugin:log|log not allowed by ACL"},
      {"local page, app command", local_main(), "greet", "Command greet not found"},
      {"local page, granted without a handler", local_main(), "plugin:image|new", "Command new not found"},
      {"local page, granted handler area, unknown command", local_main(), "plugin:window|activity_name",
       "Command activity_name not found"},
      {"local page, key differing in case", local_main(), "plugin:App|version",
       "Command plugin:App|version not allowed by ACL"},
  };
  int id = 100;
  for (const Case& c : cases) {
    // The id goes up with each case, and error() checks that every refusal returns it.
    EXPECT_EQ(error(c.sender, request(++id, c.key)), c.text) << c.what;
  }
}

TEST_F(BridgeTest, EveryGrantedKeyIsRefusedToTheWebApplication) {
  const auto& allowed = app_context().authority.grants().allowed_commands;
  // The same number as in the grant table test. It also makes sure that the loop below has
  // something to go through.
  ASSERT_EQ(allowed.size(), 92u);
  int id = 0;
  // The keys come from the table in use, so a command granted later is covered without a change
  // here. No arguments are sent, so some of the admitted commands answer with an error of their
  // own.
  for (const auto& [key, grants] : allowed) {
    EXPECT_EQ(error(remote_main(), request(++id, key)), "Command " + key + " not allowed by ACL");
    // The same key from the local page is admitted: whatever it answers, it
    // is not the refusal.
    json reply = ask(local_main(), request(++id, key));
    EXPECT_NE(reply.value("error", ""), "Command " + key + " not allowed by ACL") << key;
  }
}

// Uses a table with a single grant: join, for local pages in windows whose label matches
// settings-*. The page of "main", which the project's table lets use join, must be refused here.
TEST_F(BridgeTest, HandBuiltAuthorityDecidesByItsOwnTable) {
  shell::GrantTable table;
  shell::CommandGrant grant;
  grant.origin = shell::LocalOrigin{};
  grant.windows.push_back(*shell::LabelPattern::compile("settings-*"));
  table.allowed_commands["plugin:path|join"].push_back(std::move(grant));
  shell::AppContext ctx;
  ctx.config.identifier = "ai.vanto.desktop";
  ctx.authority = shell::Authority({}, std::move(table));
  Bridge own(ctx, dirs());

  // Only the window label changes and the web view label stays "main". The grant lists no webview
  // patterns, so the window label alone decides.
  Sender settings = local_main();
  settings.window_label = "settings-1";
  // The JSON library reads a list of pairs that start with a string as an object, and other lists
  // as arrays. This makes the object {"paths": ["a", "b"]}.
  json req = request(1, "plugin:path|join", {{"paths", {"a", "b"}}});
  json ok = json::parse(own.handle(settings, req.dump(), host).reply);
  EXPECT_EQ(ok["value"], on_platform("a/b", "a\\b"));
  json refused = json::parse(own.handle(local_main(), req.dump(), host).reply);
  EXPECT_EQ(refused["error"], "Command plugin:path|join not allowed by ACL");
}

TEST_F(BridgeTest, TheNameIsTheOneTheWindowsShowWithOrWithoutAProductName) {
  shell::GrantTable table;
  table.allowed_commands["plugin:app|name"].push_back(
      {shell::LocalOrigin{}, {*shell::LabelPattern::compile("main")}, {}, std::nullopt});
  // One round with a product name and one without. With it the name is "Named", without it the
  // identifier "ai.vanto.desktop" takes its place. The name in ctx.identity must not show up in
  // either round.
  for (std::optional<std::string> product : {std::optional<std::string>{"Named"}, std::optional<std::string>{}}) {
    shell::AppContext ctx;
    ctx.config.identifier = "ai.vanto.desktop";
    ctx.config.product_name = product;
    ctx.identity.name = "identity's own";
    // The table is copied and not moved, because the second round needs the same grant again.
    ctx.authority = shell::Authority({}, table);
    Bridge own(ctx, dirs());
    json reply = json::parse(own.handle(local_main(), request(1, "plugin:app|name").dump(), host).reply);
    EXPECT_EQ(reply["value"], shell::app_name(ctx.config));
    EXPECT_EQ(reply["value"], product.value_or("ai.vanto.desktop"));
  }
}

// ------------------------------------------------------------ malformed messages

TEST_F(BridgeTest, MalformedMessagesGetAnErrorReplyAndChangeNothing) {
  // One listener is registered up front, and the count at the end must still be 1. That shows that
  // none of the bad messages added a listener or removed this one.
  ASSERT_EQ(value(request(1, "plugin:event|listen", {{"event", "e"}, {"handler", 1}})), 1);
  struct Case {
    std::string text;
    json id;  // the id the reply carries
  };
  // An array nested 200 levels deep. It is correct JSON, so the case tests the bridge's own
  // demands on args and not the syntax.
  std::string deep = std::string(200, '[') + std::string(200, ']');
  // The reply carries an id only if the message has a numeric one at its top level. The string "7"
  // and the overflowing 1e400 give null, and an id inside args is passed over: with 10 outside and
  // 11 inside, the answer is 10. Size does not prevent this: the last case exceeds the limit, yet
  // its 12 is found at the front.
  const Case cases[] = {
      {"", nullptr},
      {"not json", nullptr},
      {"[1,2]", nullptr},
      {"{\"cmd\":\"plugin:app|version\"}", nullptr},
      {"{\"id\":\"7\",\"cmd\":\"plugin:app|version\"}", nullptr},
      {"{\"id\":7}", 7},
      {"{\"id\":7,\"cmd\":5}", 7},
      {"{\"id\":7,\"cmd\":\"plugin:event|listen\",\"args\":[\"e\"]}", 7},
      {"{\"id\":7,\"cmd\":\"plugin:event|listen\",\"args\":" + deep + "}", 7},
      {std::string(shell::bridge::kMaxMessageBytes + 1, ' '), nullptr},
      // The id is read from whatever the text shows before it goes wrong.
      {"{\"id\":8,\"cmd\":\"plugin:app|version\",\"args\":{\"s\":\"\\udc00\"}}", 8},
      {"{\"id\":8,\"cmd\":\"plugin:app|\\ud800x\"}", 8},
      {"{\"id\":9,\"cmd\":\"plugin:app|version\",\"args\":{\"s\":", 9},
      {"{\"id\":9,\"cmd\":\"plugin:app|version\"} trailing", 9},
      {"{\"id\":10,\"cmd\":\"x\",\"args\":{\"id\":11}}}", 10},
      {"{\"args\":{\"id\":11},\"cmd\":\"x\",\"bad", nullptr},
      {"{\"id\":1e400,\"cmd\":\"plugin:app|version\"}", nullptr},
      // Two ids: the parser's (the last) when the text is JSON, else the first.
      {"{\"id\":13,\"id\":14}", 14},
      {"{\"id\":13,\"cmd\":\"x\",\"id\":14,", 13},
      {"{\"id\":12,\"cmd\":\"plugin:app|version\",\"args\":{\"s\":\"" +
           std::string(shell::bridge::kMaxMessageBytes, 'a') + "\"}}",
       12},
  };
  for (const Case& c : cases) {
    // Calls the bridge directly and not through ask_text, because the deliveries have to be
    // checked too.
    shell::bridge::Outcome out = bridge.handle(local_main(), c.text, host);
    json reply = json::parse(out.reply);
    // The text shown on failure is cut to 60 characters, since some cases are longer than the
    // message limit.
    EXPECT_EQ(reply["ok"], false) << c.text.substr(0, 60);
    EXPECT_EQ(reply["id"], c.id) << c.text.substr(0, 60);
    EXPECT_TRUE(reply["error"].get<std::string>().starts_with("Malformed bridge message: ")) << reply.dump();
    EXPECT_TRUE(out.deliveries.empty());
  }
  EXPECT_EQ(bridge.listener_count(), 1u);
}

TEST_F(BridgeTest, MalformedRepliesSayWhy) {
  struct Case {
    std::string text;
    const char* error;
  };
  const Case cases[] = {
      {"{\"id\":1,\"cmd\":\"plugin:app|version\",\"args\":{\"s\":\"\\udc00\"}}",
       "Malformed bridge message: a lone UTF-16 surrogate in the text"},
      {"{\"id\":2,\"cmd\":\"plugin:app|version\",\"args\":{\"s\":\"\\ud800\\u0041\"}}",
       "Malformed bridge message: a lone UTF-16 surrogate in the text"},
      {"{\"id\":3,\"cmd\":", "Malformed bridge message: not JSON"},
      {std::string(shell::bridge::kMaxMessageBytes + 1, ' '), "Malformed bridge message: message too large"},
      {"{\"id\":4,\"cmd\":\"plugin:app|version\",\"args\":5}", "Malformed bridge message: args is not an object"},
  };
  for (const Case& c : cases) {
    json reply = ask_text(local_main(), c.text);
    EXPECT_EQ(reply["error"], c.error) << c.text.substr(0, 60);
  }
  // The same function supplies the text that page_script puts into the page scripts, so a page and
  // the bridge use identical words for this error.
  EXPECT_EQ(shell::bridge::too_large_text(), "Malformed bridge message: message too large");
  // A transport that reads only the start of an oversize request answers it
  // with the id that start shows.
  const std::pair<std::string, json> starts[] = {
      {R"({"id":21,"cmd":"plugin:app|version","args":{"s":"aaaa)", 21},
      {R"({"id":22,"cmd":"plugin:app|version"}   )", 22},
      {R"({"cmd":"plugin:app|version","args":{"id":23,"s":"a)", nullptr},
      {R"({"cmd":"plugin:app|version","args":{"s":"a)", nullptr},
      {"", nullptr},
  };
  // These texts may break off anywhere, even inside a string. An id at the front is found, while
  // the 23 belongs to args and must not be taken for the request's own, so that reply carries
  // null. Empty text gives null as well.
  for (const auto& [start, id] : starts) {
    json reply = json::parse(shell::bridge::too_large_reply(start));
    EXPECT_EQ(reply["id"], id) << start;
    EXPECT_EQ(reply["ok"], false) << start;
    EXPECT_EQ(reply["error"], "Malformed bridge message: message too large") << start;
  }
  // A surrogate pair is a character like any other.
  json reply = ask_text(local_main(), R"({"id":5,"cmd":"plugin:path|basename","args":{"path":"/a/\ud83d\ude00"}})");
  EXPECT_EQ(reply["value"], "\xF0\x9F\x98\x80") << reply.dump();
}

// Needs no bridge and no host, so it does not use the fixture.
TEST(PageScripts, EachIsOneFunctionWithTheSharedValuesFilledIn) {
  using shell::bridge::PageScript;
  for (PageScript which : {PageScript::invoke, PageScript::transport_webkit, PageScript::transport_webview2}) {
    const std::string script = shell::bridge::page_script(which);
    // Each script is a function that is called at once, so its variables stay out of the page's
    // global scope. The strict directive has to be the first statement in the function to take
    // effect.
    EXPECT_TRUE(script.starts_with("(function () {\n'use strict';\n")) << script.substr(0, 40);
    EXPECT_TRUE(script.ends_with("})();\n"));
    // The limit in the script is compared with the C++ constant, so the page and the bridge cannot
    // disagree on what is too large.
    EXPECT_NE(script.find("var MAX_MESSAGE_BYTES = " + std::to_string(shell::bridge::kMaxMessageBytes) + ";"),
              std::string::npos);
    // The text is placed between single quotes without escaping, so it must not contain a single
    // quote itself.
    EXPECT_NE(script.find("var TOO_LARGE = '" + shell::bridge::too_large_text() + "';"), std::string::npos);
    // The markers from the script sources must all be replaced. One left behind would reach the
    // page as text between @ signs.
    EXPECT_EQ(script.find("@MAX_MESSAGE_BYTES@"), std::string::npos);
    EXPECT_EQ(script.find("@TOO_LARGE@"), std::string::npos);
    EXPECT_NE(script.find("function newDocumentId()"), std::string::npos);
  }
  // One word that belongs to each script shows that the right source is returned for each value.
  EXPECT_NE(shell::bridge::page_script(PageScript::invoke).find("__SHELL_INTERNALS__"), std::string::npos);
  EXPECT_NE(shell::bridge::page_script(PageScript::transport_webkit).find("messageHandlers"), std::string::npos);
  EXPECT_NE(shell::bridge::page_script(PageScript::transport_webview2).find("chrome.webview"), std::string::npos);
}

// The three commands are granted, so the errors come from their handlers. A wrong type and an
// absent argument get different endings, and the command appears under its short name. The label
// "nope" makes FakeHost::window return null.
TEST_F(BridgeTest, BadArgumentsAreTheHandlersError) {
  EXPECT_EQ(error(local_main(), request(1, "plugin:path|normalize", {{"path", 5}})),
            "invalid args `path` for command `normalize`: expected a string");
  EXPECT_EQ(error(local_main(), request(2, "plugin:path|join")), "invalid args `paths` for command `join`: missing");
  EXPECT_EQ(error(local_main(), request(3, "plugin:window|title", {{"label", "nope"}})), "window not found: nope");
}

// ------------------------------------------------------------ window and webview queries

TEST_F(BridgeTest, WindowQueriesAnswerFromTheHost) {
  // Most of these requests name no window, and the answers are those of the host's one window.
  EXPECT_EQ(value(request(1, "plugin:window|title")), "VANTO AI");
  EXPECT_EQ(value(request(2, "plugin:window|inner_size")), (json{{"width", 2560}, {"height", 1680}}));
  EXPECT_EQ(value(request(3, "plugin:window|outer_position")), (json{{"x", 640}, {"y", 240}}));
  EXPECT_EQ(value(request(4, "plugin:window|scale_factor")), 2.0);
  EXPECT_EQ(value(request(5, "plugin:window|is_maximized")), true);
  EXPECT_EQ(value(request(6, "plugin:window|is_fullscreen")), false);
  EXPECT_EQ(value(request(7, "plugin:window|theme")), "dark");
  EXPECT_EQ(value(request(8, "plugin:window|get_all_windows")), json::array({"main"}));
  EXPECT_EQ(value(request(9, "plugin:window|current_monitor"))["name"], "left");
  EXPECT_EQ(value(request(10, "plugin:window|available_monitors")).size(), 2u);
  // x 4000 lies in the right monitor's range of 3840 to 5759 and y 10 is above its lower edge at
  // 1080. With y 2000 the point is below that edge. The left monitor is high enough but ends at x
  // 3839, so the answer is null.
  EXPECT_EQ(value(request(11, "plugin:window|monitor_from_point", {{"x", 4000}, {"y", 10}}))["name"], "right");
  EXPECT_TRUE(value(request(12, "plugin:window|monitor_from_point", {{"x", 4000}, {"y", 2000}})).is_null());
  EXPECT_EQ(value(request(13, "plugin:window|cursor_position")), (json{{"x", 12}, {"y", 34}}));
  // The height is 2100 and not 2160, so the answer comes from the work area and not from the whole
  // monitor.
  EXPECT_EQ(value(request(14, "plugin:window|primary_monitor"))["workArea"]["size"],
            (json{{"width", 3840}, {"height", 2100}}));
  EXPECT_EQ(value(request(15, "plugin:webview|get_all_webviews")),
            json::array({json{{"label", "main"}, {"windowLabel", "main"}}}));
  // The web view's size is the window's inner size, not the outer one with its 1740 pixels.
  EXPECT_EQ(value(request(16, "plugin:webview|webview_size")), (json{{"width", 2560}, {"height", 1680}}));
}

// ------------------------------------------------------------ paths and folders

TEST_F(BridgeTest, PathCommands) {
  // The rules themselves are tabled per style in path_rules_test.cpp; here
  // the commands, their arguments and the platform's choice of rules.
  struct Case {
    const char* cmd;
    json args;
    // Here only a slash separates and a backslash is a character like any other. So extname takes
    // a\b.c\d as one name and returns .c\d, and C:\x\b.txt is its own basename.
    json posix;
    // Here both kinds of slash separate and a drive or share forms the root. The last part of
    // a\b.c\d is d, which has no extension. normalize and join rewrite separators as backslashes,
    // while dirname leaves them as they are and answers /a.
    json windows;
  };
  // An absolute piece discards what came before it, so /a, /b, c gives /b/c, but under POSIX rules
  // C:\a and D:\b are plain names and stay. For \\srv\share\x followed by two "..", POSIX appends
  // one name to /work/here, and the two steps up remove that name and "here", leaving /work. On
  // Windows the path cannot climb above \\srv\share\. Likewise C:/x/../../y gives y on POSIX,
  // where C: is a name that can be removed, and C:\y on Windows.
  const Case cases[] = {
      {"join", {{"paths", {"a", "b", "../c"}}}, "a/c", "a\\c"},
      {"join", {{"paths", {"/a", "/b", "c"}}}, "/b/c", "\\b\\c"},
      {"join", {{"paths", {"C:\\a", "D:\\b", "c"}}}, "C:\\a/D:\\b/c", "D:\\b\\c"},
      {"join", {{"paths", json::array()}}, ".", "."},
      {"resolve", {{"paths", {"x", "../y"}}}, "/work/here/y", "C:\\work\\here\\y"},
      {"resolve", {{"paths", {"/abs", "z"}}}, "/abs/z", "C:\\abs\\z"},
      {"resolve", {{"paths", {"\\\\srv\\share\\x", "..", ".."}}}, "/work", "\\\\srv\\share\\"},
      {"normalize", {{"path", "a//b/./../c/"}}, "a/c", "a\\c"},
      {"normalize", {{"path", "C:/x/../../y"}}, "y", "C:\\y"},
      {"normalize", {{"path", ""}}, ".", "."},
      {"dirname", {{"path", "/a/b/"}}, "/a", "/a"},
      {"dirname", {{"path", "C:\\a"}}, ".", "C:\\"},
      {"basename", {{"path", "/a/b.tar.gz"}, {"ext", ".gz"}}, "b.tar", "b.tar"},
      {"basename", {{"path", "C:\\x\\b.txt"}}, "C:\\x\\b.txt", "b.txt"},
      {"extname", {{"path", "a/b.tar.gz"}}, ".gz", ".gz"},
      {"extname", {{"path", "a\\b.c\\d"}}, ".c\\d", ""},
      {"is_absolute", {{"path", "/x"}}, true, true},
      {"is_absolute", {{"path", "C:\\x"}}, false, true},
      {"is_absolute", {{"path", "C:x"}}, false, false},
      {"is_absolute", {{"path", "x/y"}}, false, false},
      {"resolve_directory", {{"directory", "AppData"}},
       "/home/u/.local/share/ai.vanto.desktop", "C:\\Users\\u\\AppData\\Roaming\\ai.vanto.desktop"},
      {"resolve_directory", {{"directory", "AppCache"}, {"path", "x/y"}},
       "/home/u/.cache/ai.vanto.desktop/x/y", "C:\\Users\\u\\AppData\\Local\\ai.vanto.desktop\\x\\y"},
      {"resolve_directory", {{"directory", "AppConfig"}},
       "/home/u/.config/ai.vanto.desktop", "C:\\Users\\u\\AppData\\Roaming\\ai.vanto.desktop"},
      {"resolve_directory", {{"directory", "AppLog"}},
       "/home/u/.local/share/ai.vanto.desktop/logs", "C:\\Users\\u\\AppData\\Roaming\\ai.vanto.desktop\\logs"},
      {"resolve_directory", {{"directory", "Home"}}, "/home/u", "C:\\Users\\u"},
  };
  int id = 0;
  // The App folders are the matching user folder plus the application's identifier. AppLog is the
  // folder logs below AppData, which the Windows answers show by using Roaming and not Local.
  for (const Case& c : cases) {
    json reply = ask(local_main(), request(++id, std::string("plugin:path|") + c.cmd, c.args));
    EXPECT_EQ(reply["value"], on_platform(c.posix, c.windows)) << c.cmd << " " << c.args.dump() << " -> " << reply.dump();
  }
  // Two different failures: Video is a known name for which the system gave no folder, while Nope
  // is not a name of a folder at all.
  EXPECT_EQ(error(local_main(), request(90, "plugin:path|resolve_directory", {{"directory", "Video"}})),
            "the folder Video is not available on this system");
  EXPECT_EQ(error(local_main(), request(91, "plugin:path|resolve_directory", {{"directory", "Nope"}})),
            "unknown base directory Nope");
  EXPECT_EQ(error(local_main(), request(92, "plugin:path|resolve_directory", {{"directory", "AppData"}, {"path", "/etc"}})),
            "invalid args `path` for command `resolve_directory`: must be relative");
  // A sub-path that names a root or a drive would leave the folder.
  struct Sub {
    const char* path;
    bool posix_refused;
    bool windows_refused;
  };
  // Under POSIX rules only /etc is refused, since the others are ordinary file names there. On
  // Windows C:etc is refused although is_absolute answers false for such a path: it names a drive,
  // and that is enough to lead out of the folder.
  for (const Sub& sub : {Sub{"/etc", true, true}, Sub{"\\etc", false, true}, Sub{"C:\\etc", false, true},
                         Sub{"C:etc", false, true}, Sub{"\\\\srv\\share", false, true}, Sub{"etc", false, false}}) {
    json reply = ask(local_main(), request(93, "plugin:path|resolve_directory", {{"directory", "AppData"}, {"path", sub.path}}));
    // The table says whether the path is refused, so the expected value of ok is its opposite.
    EXPECT_EQ(reply["ok"], !on_platform(sub.posix_refused, sub.windows_refused).get<bool>()) << sub.path << " -> " << reply.dump();
  }
}

// ------------------------------------------------------------ events

TEST_F(BridgeTest, EventsReachTheDocumentsThatListen) {
  // Three listeners are set up for one document: handler 5 for "ping" without a target, handler 6
  // for "other", and handler 7 for "ping" with the target "elsewhere".
  Sender a = local_main("doc-a");
  json listen = ask(a, request(1, "plugin:event|listen", {{"event", "ping"}, {"handler", 5}}));
  ASSERT_EQ(listen["ok"], true);
  // This id is chosen by the bridge and is what unlisten needs. The handler number comes from the
  // page. A delivery carries both.
  std::uint64_t id = listen["value"];
  ask(a, request(2, "plugin:event|listen", {{"event", "other"}, {"handler", 6}}));
  ask(a, request(3, "plugin:event|listen", {{"event", "ping"}, {"target", "elsewhere"}, {"handler", 7}}));

  // Returns the whole outcome, since the deliveries are not part of the reply.
  auto emit = [&](const json& req) { return bridge.handle(a, req.dump(), host); };
  // A plain emit reaches every listener for the event whatever its target, so handlers 5 and 7 get
  // it and handler 6, which waits for "other", does not.
  shell::bridge::Outcome all = emit(request(4, "plugin:event|emit", {{"event", "ping"}, {"payload", {{"n", 1}}}}));
  ASSERT_EQ(all.deliveries.size(), 2u);
  EXPECT_EQ(all.deliveries[0].webview_label, "main");
  EXPECT_EQ(all.deliveries[0].document, "doc-a");
  EXPECT_EQ(json::parse(all.deliveries[0].message),
            (json{{"event", "ping"}, {"id", id}, {"handler", 5}, {"payload", {{"n", 1}}}}));

  // Handler 5 named no target and is reached under the label "main". Handler 7 asked for
  // "elsewhere" and is reached only under that name.
  shell::bridge::Outcome to_main = emit(request(5, "plugin:event|emit_to", {{"target", "main"}, {"event", "ping"}}));
  ASSERT_EQ(to_main.deliveries.size(), 1u);
  EXPECT_EQ(json::parse(to_main.deliveries[0].message)["handler"], 5);
  shell::bridge::Outcome to_else =
      emit(request(6, "plugin:event|emit_to", {{"target", "elsewhere"}, {"event", "ping"}}));
  ASSERT_EQ(to_else.deliveries.size(), 1u);
  EXPECT_EQ(json::parse(to_else.deliveries[0].message)["handler"], 7);

  // Another web view cannot remove a's listener; a can.
  Sender b = local_main("doc-b");
  // Only the web view label and the document differ. The window is still "main", so the grant
  // table admits the command, and it must be the ownership of the listener that protects it.
  b.webview_label = "other";
  bridge.handle(b, request(7, "plugin:event|unlisten", {{"event", "ping"}, {"eventId", id}}).dump(), host);
  // Two deliveries as before, so the attempt from the other web view removed nothing.
  EXPECT_EQ(emit(request(8, "plugin:event|emit", {{"event", "ping"}})).deliveries.size(), 2u);
  ask(a, request(9, "plugin:event|unlisten", {{"event", "ping"}, {"eventId", id}}));
  // With handler 5 gone, handler 7 is the only one left for "ping".
  EXPECT_EQ(emit(request(10, "plugin:event|emit", {{"event", "ping"}})).deliveries.size(), 1u);

  // A new document in the web view: the old one's listeners are gone.
  bridge.document_replaced("main");
  EXPECT_EQ(bridge.listener_count(), 0u);
  EXPECT_TRUE(emit(request(11, "plugin:event|emit", {{"event", "other"}})).deliveries.empty());
}

TEST_F(BridgeTest, EventNamesAreChecked) {
  // The refused names are the empty one and those with a space, a dot, a letter outside ASCII or a
  // semicolon. The accepted ones below use letters, hyphen, underscore, slash and colon.
  for (const char* name : {"", "a b", "a.b", "ü", "x;y"}) {
    json reply = ask(local_main(), request(1, "plugin:event|listen", {{"event", name}, {"handler", 1}}));
    EXPECT_EQ(reply["ok"], false) << name;
  }
  for (const char* name : {"a", "A-b_c/d:e", "app://ready"}) {
    json reply = ask(local_main(), request(1, "plugin:event|emit", {{"event", name}}));
    EXPECT_EQ(reply["ok"], true) << name;
  }
  // A negative handler number is refused although the event name is good.
  EXPECT_EQ(ask(local_main(), request(1, "plugin:event|listen", {{"event", "e"}, {"handler", -1}}))["ok"], false);
  // No refused listen request may leave a listener behind, and emitting an event does not create
  // one.
  EXPECT_EQ(bridge.listener_count(), 0u);
}

TEST_F(BridgeTest, RefusedEventCommandsChangeNothing) {
  // The same request from the local page would register a listener. From the remote page it must
  // be turned away before it changes the bridge's state, and the count shows that.
  ask(remote_main(), request(1, "plugin:event|listen", {{"event", "e"}, {"handler", 1}}));
  EXPECT_EQ(bridge.listener_count(), 0u);
}

}  // namespace
