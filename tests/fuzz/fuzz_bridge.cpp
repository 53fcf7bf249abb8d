// The bridge's whole request path, as a page reaches it: request text in
// (JSON, admission, handler, reply) for a local page of "main", a remote
// page, a local page of another window and a frame, many requests per input
// on one bridge that lives across inputs. An input is lines; a line's first
// byte picks the sender (L, R, W, F; anything else: R) and the rest is the
// request text, unread. Invariants:
//  - every request gets one reply: a JSON object with "id" and a boolean
//    "ok";
//  - a request that carries an id (a JSON object with a numeric "id", or a
//    text that starts the way invoke.js writes one) is answered with that id;
//  - nothing is admitted from a remote page or a frame: the answer is the
//    refusal text or a malformed-message error, no event goes anywhere and
//    no listener is added;
//  - nothing grows without bound: once the documents are replaced no
//    listener is left, and a reply stays within a bounded size.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "bridge/bridge.hpp"
#include "shell/context.hpp"
#include "shell/url.hpp"

namespace {

using nlohmann::json;
namespace bridge = shell::bridge;

class Window final : public bridge::WindowQueries {
 public:
  std::string title() const override { return "VANTO AI"; }
  bridge::PhysicalSize inner_size() const override { return {1280, 840}; }
  bridge::PhysicalSize outer_size() const override { return {1280, 870}; }
  bridge::PhysicalPosition inner_position() const override { return {320, 120}; }
  bridge::PhysicalPosition outer_position() const override { return {320, 90}; }
  double scale_factor() const override { return 1.0; }
  bridge::WindowStates states() const override { return {}; }
  shell::Theme theme() const override { return shell::Theme::light; }
  std::optional<bridge::Monitor> current_monitor() const override { return bridge::Monitor{}; }
};

class Host final : public bridge::Host {
 public:
  std::vector<std::string> window_labels() const override { return {"main"}; }
  const bridge::WindowQueries* window(std::string_view label) const override {
    return label == "main" ? &window_ : nullptr;
  }
  std::vector<bridge::Monitor> monitors() const override { return {bridge::Monitor{}}; }
  std::optional<bridge::Monitor> primary_monitor() const override { return bridge::Monitor{}; }
  std::optional<bridge::PhysicalPosition> cursor_position() const override { return std::nullopt; }

 private:
  Window window_;
};

const shell::AppContext* context = nullptr;
bridge::Bridge* shared = nullptr;
const Host host;

[[noreturn]] void violated(const char* what, std::string_view request, std::string_view reply) {
  std::fprintf(stderr, "invariant violated: %s\n  request (%zu bytes): %.300s\n  reply: %.300s\n", what,
               request.size(), std::string(request).c_str(), std::string(reply).c_str());
  std::abort();
}

bridge::Sender sender_for(char kind) {
  bridge::Sender s{.window_label = "main", .webview_label = "main", .origin = {}, .document = "top"};
  switch (kind) {
    case 'L':
      s.origin = {true, *shell::parse_url("app://localhost/index.html")};
      break;
    case 'W':
      s.origin = {true, *shell::parse_url("app://localhost/index.html")};
      s.window_label = s.webview_label = "settings";
      s.document = "other";
      break;
    case 'F':  // a frame of the shell's origin: never local
      s.origin = {false, *shell::parse_url("app://localhost/frame.html")};
      s.document = "frame";
      break;
    default:
      s.origin = {false, *shell::parse_url("http://localhost:3001/")};
      s.document = "remote";
  }
  return s;
}

// The id a request carries, as the page that sent it knows it: the numeric
// "id" of a JSON object, else one written first the way invoke.js writes it.
std::optional<json> carried_id(std::string_view text) {
  if (text.size() <= bridge::kMaxMessageBytes) {
    json parsed = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (!parsed.is_discarded()) {
      if (!parsed.is_object()) return std::nullopt;
      auto id = parsed.find("id");
      if (id == parsed.end() || !id->is_number()) return std::nullopt;
      if (id->is_number_float() && !std::isfinite(id->get<double>())) return std::nullopt;
      return *id;
    }
  }
  constexpr std::string_view kStart = "{\"id\":";
  if (!text.starts_with(kStart)) return std::nullopt;
  std::size_t end = kStart.size();
  while (end < text.size() && end < kStart.size() + 15 && text[end] >= '0' && text[end] <= '9') ++end;
  if (end == kStart.size() || end >= text.size() || (text[end] != ',' && text[end] != '}')) return std::nullopt;
  if (text[kStart.size()] == '0' && end > kStart.size() + 1) return std::nullopt;  // not a JSON number
  return json(std::stoull(std::string(text.substr(kStart.size(), end - kStart.size()))));
}

std::optional<std::string> command_of(std::string_view text) {
  json parsed = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object()) return std::nullopt;
  auto cmd = parsed.find("cmd");
  if (cmd == parsed.end() || !cmd->is_string()) return std::nullopt;
  return cmd->get<std::string>();
}

void one_request(char kind, std::string_view text) {
  const bridge::Sender sender = sender_for(kind);
  const bool trusted = sender.origin.local;
  const std::size_t listeners = shared->listener_count();
  bridge::Outcome out = shared->handle(sender, text, host);

  json reply = json::parse(out.reply, nullptr, /*allow_exceptions=*/false);
  if (!reply.is_object() || !reply.contains("id") || !reply.contains("ok") || !reply["ok"].is_boolean()) {
    violated("the reply is not a reply object", text, out.reply);
  }
  if (std::optional<json> id = carried_id(text); id && reply["id"] != *id) {
    violated("the reply does not carry the request's id", text, out.reply);
  }
  if (out.reply.size() > 2 * text.size() + 4096 && !reply["ok"].get<bool>()) {
    violated("an error reply far larger than its request", text, out.reply);
  }
  if (!trusted) {
    if (reply["ok"].get<bool>()) violated("admitted a request from a page that is not local", text, out.reply);
    const std::string error = reply.value("error", "");
    std::optional<std::string> cmd = command_of(text);
    const bool refusal = cmd && error == shell::refusal_text(*cmd);
    if (!refusal && !error.starts_with("Malformed bridge message: ")) {
      violated("a page that is not local got something other than a refusal", text, out.reply);
    }
    if (!out.deliveries.empty()) violated("a page that is not local sent an event", text, out.reply);
    if (shared->listener_count() != listeners) violated("a page that is not local added a listener", text, out.reply);
  }
  for (const bridge::Delivery& d : out.deliveries) {
    if (d.document != "top" && d.document != "other") violated("an event for a document that never listened", text, d.message);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  context = new shell::AppContext(create_context(kAppAssets));
  bridge::UserDirs dirs;
  dirs.folders = {{"Home", "/home/u"}, {"Data", "/home/u/.local/share"}, {"Cache", "/home/u/.cache"},
                  {"Config", "/home/u/.config"}, {"Temp", "/tmp"}};
  dirs.cwd = "/work/here";
  shared = new bridge::Bridge(*context, std::move(dirs));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  constexpr int kMaxRequests = 256;
  for (int n = 0; n < kMaxRequests && !input.empty(); ++n) {
    std::size_t end = input.find('\n');
    std::string_view line = input.substr(0, end);
    input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
    if (line.empty()) continue;
    one_request(line[0], line.substr(1));
  }
  // The web views move on: nothing of this input stays behind.
  shared->document_replaced("main");
  shared->document_replaced("settings");
  if (shared->listener_count() != 0) violated("listeners outlived their documents", "", "");
  return 0;
}
