// The bridge's decision path: read the request, admit it, run its handler,
// and write the reply.
#include "bridge/bridge.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "bridge/read_json.hpp"
#include "bridge/handlers/handlers.hpp"
#include "text/json_text.hpp"

namespace shell::bridge {
namespace {

std::string ok_reply(const json& id, json value) {
  return json_text(json{{"id", id}, {"ok", true}, {"value", std::move(value)}});
}

std::string error_reply(const json& id, std::string_view text) {
  return json_text(json{{"id", id}, {"ok", false}, {"error", text}});
}

struct Parsed {
  // Numeric and finite by the time parse_request fills it in, so a reply can repeat it unchanged.
  json id;
  std::string cmd;
  json args;
};

// A number the reply can carry back unchanged (JSON has no infinities).
bool usable_id(const json& id) {
  // Integers pass untested; only a double needs the finite check, because the JSON library writes
  // infinity or NaN as null and the page could not match such a reply to its request.
  return id.is_number() && (!id.is_number_float() || std::isfinite(id.get<double>()));
}

constexpr std::string_view kMalformed = "Malformed bridge message: ";
constexpr std::string_view kTooLarge = "message too large";

// Reads a text as JSON without building anything, for what the full parse
// could not give: the request's id (the first numeric "id" of the top-level
// object, which invoke.js writes first, if the text shows it before it goes
// wrong) and why the text is not JSON.
class Skim final : public nlohmann::json_sax<json> {
 public:
  json id = nullptr;
  std::string why = "not JSON";

  bool null() override { return value(nullptr); }
  bool boolean(bool) override { return value(nullptr); }
  bool number_integer(number_integer_t v) override { return value(v); }
  bool number_unsigned(number_unsigned_t v) override { return value(v); }
  bool number_float(number_float_t v, const string_t&) override { return value(v); }
  bool string(string_t&) override { return value(nullptr); }
  bool binary(binary_t&) override { return value(nullptr); }
  bool start_object(std::size_t) override { return open(); }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(); }
  bool end_array() override { return close(); }
  // Depth 1 means directly inside the outermost container, so an "id" nested in the arguments is
  // not taken. In {"args":{"id":5},"id":7} the first "id" arrives at depth 2 and is ignored, and
  // the second gives 7.
  bool key(string_t& name) override {
    id_next_ = depth_ == 1 && name == "id";
    return true;
  }
  // Returning false ends the read, but an id caught earlier stays in place for the reply. The
  // reason is picked by looking for a word in the library's own message; without that word it
  // remains "not JSON".
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
    if (std::string_view(error.what()).find("surrogate") != std::string_view::npos) {
      why = "a lone UTF-16 surrogate in the text";
    }
    return false;
  }

 private:
  // Receives each scalar, with strings, booleans and nulls passed in as null so that they fail
  // usable_id. The first usable id wins. The flag is cleared whether or not the value was taken,
  // since it belongs to one key only.
  bool value(json v) {
    if (id_next_ && id.is_null() && usable_id(v)) id = std::move(v);
    id_next_ = false;
    return true;
  }
  // A container uses up the pending key as well: without the reset, {"id":[5]} would wrongly yield
  // 5.
  bool open() {
    id_next_ = false;
    ++depth_;
    return true;
  }
  bool close() {
    --depth_;
    return true;
  }
  int depth_ = 0;
  bool id_next_ = false;
};

// Whether a text nests containers kMaxDepth deep or deeper, read without
// building anything and stopping at the first container too deep.
class DepthCheck final : public nlohmann::json_sax<json> {
 public:
  bool too_deep = false;

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return open(); }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(); }
  bool end_array() override { return close(); }
  bool key(string_t&) override { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  bool open() {
    // depth_ counts the containers already open. The 64th nested one arrives with depth_ at 63 and
    // is accepted; the 65th finds 64 and stops the read. too_deep lets read_json tell this stop
    // from a syntax error, which also ends in false.
    if (depth_ >= kMaxDepth) {
      too_deep = true;
      return false;
    }
    ++depth_;
    return true;
  }
  bool close() {
    --depth_;
    return true;
  }
  int depth_ = 0;
};

// The request's shape, or why it is malformed. `id` receives the request's
// id as soon as it is known.
Result<Parsed> parse_request(std::string_view text, json& id) {
  Result<json> read = read_json(text, kMaxMessageBytes);
  if (!read.ok()) return read.error();
  json message = std::move(*read);
  if (!message.is_object()) return Error{"not an object"};

  Parsed parsed;
  auto found = message.find("id");
  if (found == message.end() || !usable_id(*found)) return Error{"no numeric id"};
  parsed.id = *found;
  // Copied out separately because an error return below discards `parsed`. With the id already
  // handed over, malformed can answer a bad cmd or args without reading the text again.
  id = *found;
  auto cmd = message.find("cmd");
  if (cmd == message.end() || !cmd->is_string()) return Error{"no command"};
  parsed.cmd = cmd->get<std::string>();
  auto args = message.find("args");
  if (args == message.end()) {
    // Only an absent "args" becomes {}. An explicit null is present but not an object, so it ends
    // in the error below.
    parsed.args = json::object();
  } else if (args->is_object()) {
    parsed.args = std::move(*args);
  } else {
    return Error{"args is not an object"};
  }
  return parsed;
}

// The reply to a request that could not be read: with its id whenever the
// text shows one, so that the sender's promise settles.
std::string malformed(std::string_view text, const json& id, std::string why) {
  // A known id means the text parsed and failed only on a later field. A null id covers the rest:
  // too large, too deep, not JSON, not an object or no usable id, and the skim then looks for one.
  if (!id.is_null()) return error_reply(id, std::string(kMalformed) + why);
  Skim skim;
  // An oversize text is skimmed up to the limit: a well-formed request
  // names its id at the start.
  json::sax_parse(text.substr(0, kMaxMessageBytes), &skim, nlohmann::detail::input_format_t::json,
                  /*strict=*/true);
  // Only the general reason gives way to the skim's more exact one. "message too large" and
  // "nested too deeply" are kept, even though skimming a cut text would itself report bad JSON.
  if (why == "not JSON") why = skim.why;
  return error_reply(skim.id, std::string(kMalformed) + why);
}

}  // namespace

// Checks run from cheapest to dearest: length, then nesting and syntax without building a value,
// then the real parse. Keep the depth check ahead of json::parse, so that an over-deep text is
// turned down before any tree is built. A text of exactly max_bytes is accepted.
Result<json> read_json(std::string_view text, std::size_t max_bytes, const json::parser_callback_t& filter) {
  if (text.size() > max_bytes) return Error{std::string(kTooLarge)};
  DepthCheck depth;
  if (!json::sax_parse(text, &depth, nlohmann::detail::input_format_t::json, /*strict=*/true)) {
    return Error{depth.too_deep ? "nested too deeply" : "not JSON"};
  }
  json value = json::parse(text.begin(), text.end(), filter, /*allow_exceptions=*/false);
  // With exceptions off, failure shows up as a discarded value. A filter that rejects the
  // outermost value ends here too.
  if (value.is_discarded()) return Error{"not JSON"};
  return value;
}

std::string malformed_reply(std::string_view why) {
  return error_reply(nullptr, std::string(kMalformed) + std::string(why));
}

std::string too_large_text() { return std::string(kMalformed) + std::string(kTooLarge); }

// The null id makes malformed skim `start` for one, while the reason passed in stays as it is.
std::string too_large_reply(std::string_view start) { return malformed(start, nullptr, std::string(kTooLarge)); }

Bridge::Bridge(const AppContext& context, UserDirs dirs) : context_(context), dirs_(std::move(dirs)) {}

Outcome Bridge::handle(const Sender& sender, std::string_view request, const Host& host) {
  Outcome outcome;
  json request_id = nullptr;
  Result<Parsed> parsed = parse_request(request, request_id);
  if (!parsed.ok()) {
    outcome.reply = malformed(request, request_id, std::move(parsed.error().message));
    return outcome;
  }
  // Both references point into `parsed`, and the views cut from `key` below do too, so `parsed`
  // must stay alive and unchanged until the reply is built.
  const json& id = parsed->id;
  const std::string& key = parsed->cmd;

  // Admission judges the whole key, before it is split and before any handler is chosen. Every
  // verdict but `admitted` returns with an error reply and no deliveries.
  Admission admission = context_.authority.admit(AdmissionRequest{
      .key = key, .window_label = sender.window_label, .webview_label = sender.webview_label,
      .origin = sender.origin});
  switch (admission.verdict) {
    case Verdict::refused:
      outcome.reply = error_reply(id, refusal_text(key));
      return outcome;
    case Verdict::app_command:
      // The application registers no commands of its own.
      outcome.reply = error_reply(id, not_found_text(key));
      return outcome;
    case Verdict::admitted:
      break;
  }

  // substr throws when its start lies past the end, so the start is capped at the key's length. A
  // key shorter than the prefix gives an empty rest and is then turned away by the starts_with
  // test.
  std::string_view rest = std::string_view(key).substr(std::min(key.size(), kCommandPrefix.size()));
  std::size_t bar = rest.find('|');
  if (!key.starts_with(kCommandPrefix) || bar == std::string_view::npos) {
    outcome.reply = error_reply(id, not_found_text(key));
    return outcome;
  }
  // The first bar divides area from command; any later bar stays in the command. For
  // "plugin:app|zelmo_version" the area is "app" and the command "zelmo_version".
  std::string_view area = rest.substr(0, bar);
  std::string_view command = rest.substr(bar + 1);

  Call call{.command = command, .args = parsed->args, .sender = sender, .host = host};
  Answer answer;
  if (area == "app") {
    answer = Handlers::app(*this, call);
  } else if (area == "window") {
    answer = Handlers::window(call);
  } else if (area == "webview") {
    answer = Handlers::webview(call);
  } else if (area == "path") {
    answer = Handlers::path(*this, call);
  } else if (area == "event") {
    // The one handler given the delivery list, so events it adds there leave in the same Outcome
    // as the reply.
    answer = Handlers::event(*this, call, outcome.deliveries);
  }

  // An area that matched no branch leaves `answer` empty, just like a handler that returns no
  // answer, so both get the not-found text. It names the command without its prefix and area,
  // unlike the earlier not-found replies, which quote the whole key.
  if (!answer) {
    outcome.reply = error_reply(id, not_found_text(command));
  } else if (!answer->ok()) {
    outcome.reply = error_reply(id, answer->error().message);
  } else {
    outcome.reply = ok_reply(id, std::move(answer->value()));
  }
  return outcome;
}

void Bridge::document_replaced(std::string_view webview_label) {
  // Matches on the webview label alone, whichever document registered the listener, so call it
  // before the new document can register listeners of its own.
  std::erase_if(listeners_, [&](const Listener& l) { return l.webview_label == webview_label; });
}

// ------------------------------------------------------------ folders

Result<std::filesystem::path> resolve_directory(std::string_view name, const UserDirs& dirs,
                                                std::string_view identifier) {
  struct AppFolder {
    std::string_view name;
    std::string_view base;
    std::string_view suffix;
  };
  // Each row reads as name, base folder, subfolder. With Data at /home/u/data and the identifier
  // org.example.demo, "AppLog" gives /home/u/data/org.example.demo/logs.
  static constexpr AppFolder kAppFolders[] = {
      {"AppData", "Data", ""},   {"AppLocalData", "LocalData", ""}, {"AppCache", "Cache", ""},
      {"AppConfig", "Config", ""}, {"AppLog", "Data", "logs"},
  };
  static constexpr std::string_view kSystemFolders[] = {
      "Home",     "Data",     "LocalData", "Cache",   "Config",   "Temp",   "Runtime",
      "Desktop",  "Document", "Download",  "Audio",   "Picture",  "Public", "Video",
      "Template", "Font",     "Executable", "Resource",
  };

  auto folder = [&](std::string_view base) -> Result<std::filesystem::path> {
    auto it = dirs.folders.find(base);
    // An entry with an empty path counts as missing; otherwise joining the identifier to it would
    // give a relative path.
    if (it == dirs.folders.end() || it->second.empty()) {
      return Error{"the folder " + std::string(base) + " is not available on this system"};
    }
    return it->second;
  };

  for (const AppFolder& app : kAppFolders) {
    if (name != app.name) continue;
    // The identifier must be exactly one path component. A slash would add levels or, in front,
    // replace the base altogether; "." would mean the base itself and ".." its parent. System
    // folders do not use the identifier, so they resolve even when it is empty.
    if (identifier.empty() || identifier.find('/') != std::string_view::npos || identifier == "." ||
        identifier == "..") {
      return Error{"the application identifier cannot name a folder"};
    }
    Result<std::filesystem::path> base = folder(app.base);
    if (!base.ok()) return base;
    std::filesystem::path result = *base / std::string(identifier);
    // Joining an empty suffix would leave a trailing separator on the path, hence the test.
    if (!app.suffix.empty()) result /= std::string(app.suffix);
    return result;
  }
  for (std::string_view system : kSystemFolders) {
    // Names are checked against the fixed list first, so an extra entry in dirs.folders cannot be
    // reached by its name.
    if (name == system) return folder(system);
  }
  return Error{"unknown base directory " + std::string(name)};
}

// ------------------------------------------------------------ argument helpers

Error invalid_arg(std::string_view command, std::string_view name, std::string_view why) {
  return Error{"invalid args `" + std::string(name) + "` for command `" + std::string(command) +
               "`: " + std::string(why)};
}

Result<std::string> string_arg(const Call& call, std::string_view name) {
  auto it = call.args.find(name);
  // A null argument is not "missing" here: it is found and fails the type test below.
  // optional_string_arg differs, treating null as absent.
  if (it == call.args.end()) return invalid_arg(call.command, name, "missing");
  if (!it->is_string()) return invalid_arg(call.command, name, "expected a string");
  return it->get<std::string>();
}

Result<std::optional<std::string>> optional_string_arg(const Call& call, std::string_view name) {
  auto it = call.args.find(name);
  // Absent and null both give an empty optional, which is a success. An empty string is a present
  // value, and any other type is an error rather than being ignored.
  if (it == call.args.end() || it->is_null()) return std::optional<std::string>{};
  if (!it->is_string()) return invalid_arg(call.command, name, "expected a string");
  return std::optional<std::string>{it->get<std::string>()};
}

}  // namespace shell::bridge
