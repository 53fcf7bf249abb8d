// Reading the capabilities folder and resolving capabilities against the
// permission catalogue into the grant table.
#include "shell/acl_resolve.hpp"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>

#include <nlohmann/json.hpp>

namespace shell {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// The name by which references reach an area's default set: load_area gives it to the set and
// Expander::expand looks for it.
constexpr std::string_view kDefaultSet = "default";

// Prefixes the message with the file it concerns, so that whoever edits the folder knows where to
// look.
Error file_error(const std::string& file, const std::string& what) { return make_error(file + ": " + what); }

bool is_lower_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// "core", "core:window", "log": lower-case words of letters, digits and "-",
// separated by ":".
bool is_area_key(std::string_view key) {
  // A colon at either end or a double colon would leave an empty word: "core:window" passes,
  // "core:" and "core::window" do not.
  if (key.empty() || key.front() == ':' || key.back() == ':' || key.find("::") != std::string_view::npos) {
    return false;
  }
  return std::ranges::all_of(key, [](char c) { return is_lower_alnum(c) || c == '-' || c == ':'; });
}

// A '-' is not accepted here. That keeps dashed one-to-one: "set_title" and "set-title" would
// otherwise share the permission "allow-set-title".
bool is_command_name(std::string_view name) {
  return !name.empty() && std::ranges::all_of(name, [](char c) { return is_lower_alnum(c) || c == '_'; });
}

// "allow-title", "default": no ":".
bool is_identifier(std::string_view id) {
  // Leaving out ':' lets the last colon of a reference separate the area from the identifier
  // without ambiguity.
  return !id.empty() && std::ranges::all_of(id, [](char c) { return is_lower_alnum(c) || c == '-' || c == '_'; });
}

std::string dashed(std::string_view command) {
  std::string out(command);
  std::ranges::replace(out, '_', '-');
  return out;
}

// The parser throws on malformed text; the exception is turned into an error here, so callers
// handle results only. An empty file counts as malformed.
Result<json> read_json(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return file_error(file.string(), "cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  try {
    return json::parse(text.str());
  } catch (const json::parse_error& e) {
    return file_error(file.string(), std::string("malformed JSON: ") + e.what());
  }
}

// Checks that `object` is a JSON object with only the given keys.
Result<void> check_keys(const std::string& file, const json& object, std::initializer_list<std::string_view> keys) {
  if (!object.is_object()) return file_error(file, "must hold a JSON object");
  for (const auto& [key, value] : object.items()) {
    // An unknown key is an error rather than ignored, so a misspelt "remote" or "windows" cannot
    // silently change what a capability grants.
    if (std::ranges::find(keys, key) == keys.end()) return file_error(file, "unknown field \"" + key + "\"");
  }
  return {};
}

// An optional field that is absent reads as an empty string. One that is present must have the
// right type, so null is refused.
Result<std::string> string_field(const std::string& file, const json& object, const char* key, bool required) {
  const auto it = object.find(key);
  if (it == object.end()) {
    if (required) return file_error(file, std::string("missing field \"") + key + "\"");
    return std::string();
  }
  if (!it->is_string()) return file_error(file, std::string("field \"") + key + "\" must be a string");
  return it->get<std::string>();
}

// An absent optional list and an explicit [] give the same empty vector; callers that need entries
// check for that themselves.
Result<std::vector<std::string>> strings_field(const std::string& file, const json& object, const char* key,
                                               bool required) {
  const auto it = object.find(key);
  if (it == object.end()) {
    if (required) return file_error(file, std::string("missing field \"") + key + "\"");
    return std::vector<std::string>{};
  }
  if (!it->is_array() || !std::ranges::all_of(*it, [](const json& v) { return v.is_string(); })) {
    return file_error(file, std::string("field \"") + key + "\" must be a list of strings");
  }
  return it->get<std::vector<std::string>>();
}

std::vector<fs::path> json_files(const fs::path& dir) {
  std::vector<fs::path> files;
  std::error_code ec;
  // Looks at the folder itself and not below it, so listing the capabilities folder does not pick
  // up the area files in its "permissions" subfolder.
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
  }
  // Directory order is unspecified. Sorting makes the order of grants, and which of several errors
  // is reported first, the same on each run.
  std::ranges::sort(files);
  return files;
}

// Builds an area's manifest from its command list: each command yields one allowing and one
// denying permission, so the file never spells them out. The "default" list becomes the area's
// default set.
Result<std::pair<std::string, PermissionManifest>> load_area(const fs::path& path) {
  const std::string file = path.string();
  auto doc = read_json(path);
  if (!doc) return doc.error();
  if (auto r = check_keys(file, *doc, {"area", "commands", "default"}); !r) return r.error();
  auto area = string_field(file, *doc, "area", true);
  if (!area) return area.error();
  if (!is_area_key(*area)) return file_error(file, "malformed area key \"" + *area + "\"");
  auto commands = strings_field(file, *doc, "commands", true);
  if (!commands) return commands.error();
  auto members = strings_field(file, *doc, "default", true);
  if (!members) return members.error();

  PermissionManifest manifest;
  for (const std::string& command : *commands) {
    if (!is_command_name(command)) return file_error(file, "malformed command name \"" + command + "\"");
    PermissionDef allow;
    allow.identifier = allow_permission_id(command);
    allow.commands_allow.push_back(command);
    PermissionDef deny;
    deny.identifier = deny_permission_id(command);
    deny.commands_deny.push_back(command);
    // The emplace doubles as the duplicate test. A new allow identifier means the deny one is new
    // as well, since both derive from the same command and differ in prefix.
    const bool fresh = manifest.permissions.emplace(allow.identifier, allow).second;
    if (!fresh) return file_error(file, "command \"" + command + "\" is listed twice");
    manifest.permissions.emplace(deny.identifier, std::move(deny));
  }
  for (const std::string& member : *members) {
    // Only the form of a member is checked here. Whether it exists must wait for resolve, because
    // it may name an area whose file has not been read yet. "core:window:allow-title" splits at
    // the last colon into "core:window" and "allow-title".
    const auto colon = member.rfind(':');
    // The substring is taken from a view, not from the string: std::string::substr would return a
    // temporary and leave id dangling.
    const std::string_view id = colon == std::string::npos ? std::string_view(member) : std::string_view(member).substr(colon + 1);
    const bool well_formed =
        is_identifier(id) && (colon == std::string::npos || is_area_key(std::string_view(member).substr(0, colon)));
    if (!well_formed) return file_error(file, "malformed member \"" + member + "\" of the default set");
  }
  manifest.default_set = PermissionSetDef{std::string(kDefaultSet), "", std::move(members).value()};
  return std::pair{std::move(area).value(), std::move(manifest)};
}

// Checks the form of one capability file. Only "identifier" and "permissions" must be present;
// label patterns, remote addresses and permission references stay plain text until resolve
// compiles them.
Result<Capability> load_capability(const fs::path& path) {
  const std::string file = path.string();
  auto doc = read_json(path);
  if (!doc) return doc.error();
  if (auto r = check_keys(file, *doc,
                          {"identifier", "description", "windows", "webviews", "local", "remote", "permissions"});
      !r) {
    return r.error();
  }
  Capability cap;
  // Kept so that resolve can name this file in errors found after loading.
  cap.source = file;
  auto identifier = string_field(file, *doc, "identifier", true);
  if (!identifier) return identifier.error();
  if (!is_identifier(*identifier)) return file_error(file, "malformed identifier \"" + *identifier + "\"");
  cap.identifier = std::move(identifier).value();
  auto description = string_field(file, *doc, "description", false);
  if (!description) return description.error();
  cap.description = std::move(description).value();
  auto windows = strings_field(file, *doc, "windows", false);
  if (!windows) return windows.error();
  cap.windows = std::move(windows).value();
  auto webviews = strings_field(file, *doc, "webviews", false);
  if (!webviews) return webviews.error();
  cap.webviews = std::move(webviews).value();
  // When the field is absent, the default that Capability itself gives stands.
  if (const auto it = doc->find("local"); it != doc->end()) {
    if (!it->is_boolean()) return file_error(file, "field \"local\" must be true or false");
    cap.local = it->get<bool>();
  }
  auto remote = strings_field(file, *doc, "remote", false);
  if (!remote) return remote.error();
  cap.remote = std::move(remote).value();
  auto permissions = strings_field(file, *doc, "permissions", true);
  if (!permissions) return permissions.error();
  cap.permissions = std::move(permissions).value();
  return cap;
}

// One permission reached from a capability, with the area it belongs to.
struct Reached {
  // Both pointers lead into the catalogue, so it must stay alive and unchanged while these are in
  // use.
  const std::string* area;
  const PermissionDef* permission;
};

// Follows references through the catalogue. Each set is expanded once;
// a set met again while it is being expanded is a cycle.
class Expander {
 public:
  // Both maps are held by reference and must outlive the expander.
  Expander(const Catalogue& catalogue, const std::map<std::string, std::string>& sources)
      : catalogue_(catalogue), sources_(sources) {}

  // Expands `reference` as written in `file`, relative to `current_area`
  // (empty when the reference must name its area).
  Result<std::vector<Reached>> expand(const std::string& file, std::string_view current_area,
                                      std::string_view reference) {
    // With no colon the whole reference is the identifier and current_area applies. A colon always
    // replaces current_area, so ":x" has an empty area and is refused.
    const auto colon = reference.rfind(':');
    std::string_view area_key = current_area;
    std::string_view id = reference;
    if (colon != std::string_view::npos) {
      area_key = reference.substr(0, colon);
      id = reference.substr(colon + 1);
    }
    if (area_key.empty() || id.empty()) {
      return file_error(file, "reference \"" + std::string(reference) + "\" must be <area>:<identifier>");
    }
    const auto area = catalogue_.find(std::string(area_key));
    if (area == catalogue_.end()) {
      return file_error(file, "unknown area \"" + std::string(area_key) + "\" in \"" + std::string(reference) + "\"");
    }
    const PermissionManifest& manifest = area->second;
    const PermissionSetDef* set = nullptr;
    // Sets are looked up before single permissions, so a set hides a permission of the same name
    // in its area.
    if (id == kDefaultSet && manifest.default_set) {
      set = &*manifest.default_set;
    } else if (const auto s = manifest.permission_sets.find(std::string(id)); s != manifest.permission_sets.end()) {
      set = &s->second;
    }
    if (set == nullptr) {
      const auto p = manifest.permissions.find(std::string(id));
      if (p == manifest.permissions.end()) {
        return file_error(file, "unknown permission or set \"" + std::string(id) + "\" of area \"" +
                                    area->first + "\" in \"" + std::string(reference) + "\"");
      }
      return std::vector<Reached>{{&area->first, &p->second}};
    }
    return expand_set(area->first, *set);
  }

 private:
  Result<std::vector<Reached>> expand_set(const std::string& area, const PermissionSetDef& set) {
    // The area is part of the name because every area may have a set called "default".
    const std::string name = area + ":" + set.identifier;
    // A finished set is answered from done_, so a set shared by many others is walked once.
    if (const auto done = done_.find(name); done != done_.end()) return done->second;
    // stack_ holds the sets now being expanded, outermost first. The message starts at the first
    // meeting with the repeated set: with p:default, a:default and b:default open, meeting
    // a:default again gives "a:default -> b:default -> a:default" and leaves p out.
    if (const auto loop = std::ranges::find(stack_, name); loop != stack_.end()) {
      std::string chain;
      for (auto it = loop; it != stack_.end(); ++it) chain += *it + " -> ";
      return file_error(source_of(area), "reference cycle: " + chain + name);
    }
    stack_.push_back(name);
    std::vector<Reached> reached;
    for (const std::string& member : set.permissions) {
      // The set's own area is passed on, so a member without a colon means a permission or set of
      // that same area. Expansion recurses through here.
      auto part = expand(source_of(area), area, member);
      if (!part) {
        // The entry comes off on failure too; left behind, it would make a later expansion of this
        // set look like a cycle.
        stack_.pop_back();
        return part.error();
      }
      reached.insert(reached.end(), part->begin(), part->end());
    }
    stack_.pop_back();
    // Stored only once every member has resolved, so a partial list is never reused. A permission
    // reached by two routes appears twice here; the sets in resolve merge such repeats.
    done_.emplace(name, reached);
    return reached;
  }

  // Falls back to the area's name when the caller's map has no file for it, so errors still point
  // somewhere.
  std::string source_of(const std::string& area) const {
    const auto it = sources_.find(area);
    return it != sources_.end() ? it->second : "area \"" + area + "\"";
  }

  const Catalogue& catalogue_;
  const std::map<std::string, std::string>& sources_;
  std::vector<std::string> stack_;
  std::map<std::string, std::vector<Reached>> done_;
};

// The first bad pattern ends the compilation, and the field name tells the reader which list holds
// it.
Result<std::vector<LabelPattern>> compile_labels(const std::string& file, const std::vector<std::string>& texts,
                                                 const char* field) {
  std::vector<LabelPattern> patterns;
  for (const std::string& text : texts) {
    auto pattern = LabelPattern::compile(text);
    if (!pattern) return file_error(file, std::string("field \"") + field + "\": " + pattern.error().message);
    patterns.push_back(std::move(pattern).value());
  }
  return patterns;
}

}  // namespace

// "set_title" becomes "allow-set-title".
std::string allow_permission_id(std::string_view command) { return "allow-" + dashed(command); }
std::string deny_permission_id(std::string_view command) { return "deny-" + dashed(command); }

// Only a leading "core:" is dropped: area "core:window" with "set_title" gives the prefix followed
// by "window|set_title", while area "log" stays whole. Authority::admit looks up keys in exactly
// this form.
std::string command_key(std::string_view area, std::string_view command) {
  if (area.starts_with("core:")) area.remove_prefix(5);
  std::string key(kCommandPrefix);
  key += area;
  key += '|';
  key += command;
  return key;
}

Result<CapabilityFolder> load_capability_folder(const fs::path& dir) {
  std::error_code ec;
  // The error_code overload reports an unreadable or missing path as false instead of throwing.
  if (!fs::is_directory(dir, ec)) return make_error(dir.string() + ": not a folder");
  const fs::path areas_dir = dir / "permissions";
  if (!fs::is_directory(areas_dir, ec)) return make_error(areas_dir.string() + ": missing (the permission catalogue)");

  CapabilityFolder folder;
  for (const fs::path& path : json_files(areas_dir)) {
    auto area = load_area(path);
    if (!area) return area.error();
    auto& [key, manifest] = *area;
    if (const auto seen = folder.area_sources.find(key); seen != folder.area_sources.end()) {
      return file_error(path.string(), "area \"" + key + "\" is already defined in " + seen->second);
    }
    // The key is copied here before the next line moves it into the catalogue; the other order
    // would record an empty or unspecified key.
    folder.area_sources.emplace(key, path.string());
    folder.catalogue.emplace(std::move(key), std::move(manifest));
  }
  std::set<std::string> identifiers;
  for (const fs::path& path : json_files(dir)) {
    auto cap = load_capability(path);
    if (!cap) return cap.error();
    // Identifiers must be unique across the whole folder, whatever the file names.
    if (!identifiers.insert(cap->identifier).second) {
      return file_error(path.string(), "capability \"" + cap->identifier + "\" is defined twice");
    }
    folder.capabilities.push_back(std::move(cap).value());
  }
  if (folder.capabilities.empty()) return make_error(dir.string() + ": holds no capability (*.json)");
  return folder;
}

Result<GrantTable> resolve(const Catalogue& catalogue, std::span<const Capability> capabilities,
                           const std::map<std::string, std::string>& area_sources) {
  // One expander serves the catalogue check and all capabilities, so sets expanded in the check
  // are reused below.
  Expander expander(catalogue, area_sources);

  // Every set of the catalogue must resolve, granted or not: a broken
  // catalogue fails the build even where no capability reaches it yet.
  for (const auto& [area, manifest] : catalogue) {
    if (manifest.default_set) {
      // The empty file name is for the outer reference only; errors in a set's members are
      // reported against source_of.
      if (auto r = expander.expand("", area, area + ":" + manifest.default_set->identifier); !r) return r.error();
    }
    for (const auto& [id, set] : manifest.permission_sets) {
      if (auto r = expander.expand("", area, area + ":" + id); !r) return r.error();
    }
  }

  // Filled capability by capability. app_commands_governed is not touched here and keeps its
  // default.
  GrantTable table;
  for (const Capability& cap : capabilities) {
    const std::string& file = cap.source;
    auto windows = compile_labels(file, cap.windows, "windows");
    if (!windows) return windows.error();
    auto webviews = compile_labels(file, cap.webviews, "webviews");
    if (!webviews) return webviews.error();
    // One of the two lists is enough, as admit accepts a match on either label; with both empty
    // the grant could never apply.
    if (windows->empty() && webviews->empty()) return file_error(file, "grants to no window or webview");

    // Local pages and each remote pattern become separate origins, since a CommandGrant carries
    // exactly one.
    std::vector<std::variant<LocalOrigin, RemoteOrigin>> origins;
    if (cap.local) origins.emplace_back(LocalOrigin{});
    for (const std::string& text : cap.remote) {
      auto pattern = UrlPattern::compile(text);
      if (!pattern) return file_error(file, "field \"remote\": " + pattern.error().message);
      origins.emplace_back(RemoteOrigin{std::move(pattern).value()});
    }
    if (origins.empty()) return file_error(file, "grants to no origin (\"local\" is false and \"remote\" is empty)");
    if (cap.permissions.empty()) return file_error(file, "grants no permission");

    // Sets drop commands reached through several references, such as a default set and one of its
    // members listed beside it, which would otherwise give duplicate grants.
    std::set<std::string> allowed;
    std::set<std::string> denied;
    for (const std::string& reference : cap.permissions) {
      // A capability belongs to no area, so unlike a member of a set it has nothing to be relative
      // to.
      if (reference.find(':') == std::string::npos) {
        return file_error(file, "permission \"" + reference + "\" must be <area>:<identifier>");
      }
      auto reached = expander.expand(file, "", reference);
      if (!reached) return reached.error();
      for (const Reached& r : *reached) {
        for (const std::string& command : r.permission->commands_allow) allowed.insert(command_key(*r.area, command));
        for (const std::string& command : r.permission->commands_deny) denied.insert(command_key(*r.area, command));
      }
    }

    // Adds one grant per command and origin: 3 commands with local and 2 remote patterns give 9.
    // Indexing the table by key appends to what earlier capabilities granted, so capabilities add
    // up rather than replace each other.
    const auto add = [&](const std::set<std::string>& keys, CommandGrants& into) {
      for (const std::string& key : keys) {
        auto& grants = into[key];
        for (const auto& origin : origins) grants.push_back(CommandGrant{origin, *windows, *webviews, std::nullopt});
      }
    };
    // A command both allowed and denied enters both tables; nothing is cancelled here, and admit
    // settles it by testing the denied table first.
    add(allowed, table.allowed_commands);
    add(denied, table.denied_commands);
  }
  return table;
}

Result<ResolvedAcl> resolve_capability_folder(const fs::path& dir) {
  auto folder = load_capability_folder(dir);
  if (!folder) return folder.error();
  auto grants = resolve(folder->catalogue, folder->capabilities, folder->area_sources);
  if (!grants) return grants.error();
  // The catalogue can be moved out only now that resolve has finished reading it. The grants hold
  // their own copies of keys, origins and patterns and do not point into it.
  return ResolvedAcl{std::move(folder->catalogue), std::move(grants).value()};
}

}  // namespace shell
