// contextgen: turns the project's inputs (settings, capabilities, frontend
// folder, icon) into the C++ source of create_context and the values the
// Windows resource script takes from the same settings.
//
//   contextgen --config <app.json> --capabilities <dir> --frontend <dir>
//              --icon <icon.ico> --out <create_context.cpp> [--rc-values <file>]
//
// Any problem with an input fails the build with a message that names the
// file and the problem.
#include <brotli/encode.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "emit.hpp"
#include "emit_acl.hpp"
#include "icon.hpp"
#include "shell/semver.hpp"
#include "shell/url.hpp"

namespace fs = std::filesystem;
using nlohmann::json;

namespace contextgen {
namespace {

// An input problem: the file it is in and what is wrong.
struct InputError {
  std::string text;
};

[[noreturn]] void input_error(const fs::path& file, const std::string& where, const std::string& what) {
  throw InputError{file.string() + ": " + (where.empty() ? "" : where + ": ") + what};
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) input_error(path, "", "cannot be read");
  return {std::istreambuf_iterator<char>(in), {}};
}

// ------------------------------------------------------------ settings

// Walks one JSON object of the settings, emitting an assignment for each
// known member present and failing on unknown members and wrong types.
class Section {
 public:
  Section(const fs::path& file, std::string where, const json& object, std::string target, std::ostream& out)
      : file_(file), where_(std::move(where)), object_(object), target_(std::move(target)), out_(out) {
    if (!object_.is_object()) fail("", "must be an object");
    for (const auto& [key, value] : object_.items()) unread_.push_back(key);
  }

  // Fails on any member that no handler asked for.
  ~Section() noexcept(false) {
    if (!unread_.empty() && std::uncaught_exceptions() == 0) fail(unread_.front(), "unknown setting");
  }

  const json* take(const std::string& key) {
    auto it = std::find(unread_.begin(), unread_.end(), key);
    if (it == unread_.end()) return nullptr;
    unread_.erase(it);
    return &object_.at(key);
  }

  [[noreturn]] void fail(const std::string& key, const std::string& what) const {
    input_error(file_, key.empty() ? where_ : where_ + (where_.empty() ? "" : ".") + key, what);
  }

  void text(const std::string& key, bool optional = false) {
    if (const json* v = take(key)) {
      if (v->is_null() && optional) return put(key, "std::nullopt");
      if (!v->is_string()) fail(key, optional ? "must be a text or null" : "must be a text");
      put(key, "std::string(" + cpp_string(v->get<std::string>()) + ")");
    }
  }
  void flag(const std::string& key, bool optional = false) {
    if (const json* v = take(key)) {
      if (v->is_null() && optional) return put(key, "std::nullopt");
      if (!v->is_boolean()) fail(key, "must be true or false");
      put(key, v->get<bool>() ? "true" : "false");
    }
  }
  void number(const std::string& key, bool optional = false) {
    if (const json* v = take(key)) {
      if (v->is_null() && optional) return put(key, "std::nullopt");
      if (!v->is_number()) fail(key, "must be a number");
      put(key, cpp_double(v->get<double>()));
    }
  }
  void path(const std::string& key, bool optional = false) {
    if (const json* v = take(key)) {
      if (v->is_null() && optional) return put(key, "std::nullopt");
      if (!v->is_string()) fail(key, "must be a path");
      put(key, "std::filesystem::path(" + cpp_string(v->get<std::string>()) + ")");
    }
  }
  void url(const std::string& key, bool optional = false) {
    if (const json* v = take(key)) {
      if (v->is_null() && optional) return put(key, "std::nullopt");
      if (!v->is_string()) fail(key, "must be an address");
      put(key, parse_url_expr(v->get<std::string>(), key));
    }
  }
  void texts(const std::string& key, bool optional = false, const std::string& element = "std::string") {
    if (const json* v = take(key)) {
      if (v->is_null() && optional) return put(key, "std::nullopt");
      if (!v->is_array()) fail(key, "must be a list of texts");
      std::string list = "std::vector<" + element + ">{";
      for (const auto& item : *v) {
        if (!item.is_string()) fail(key, "must be a list of texts");
        list += element + "(" + cpp_string(item.get<std::string>()) + "), ";
      }
      put(key, list + "}");
    }
  }
  // A text naming one value of an enumeration.
  void choice(const std::string& key, const std::map<std::string, std::string>& values, bool optional = false) {
    if (const json* v = take(key)) {
      if (v->is_null() && optional) return put(key, "std::nullopt");
      auto it = v->is_string() ? values.find(v->get<std::string>()) : values.end();
      if (it == values.end()) {
        std::string names;
        for (const auto& [name, expr] : values) names += (names.empty() ? "" : ", ") + ("\"" + name + "\"");
        fail(key, "must be one of " + names);
      }
      put(key, it->second);
    }
  }
  // A member this generator accepts only absent or null.
  void absent(const std::string& key) {
    if (const json* v = take(key); v && !v->is_null()) fail(key, "is not supported by this generator; leave it out");
  }

  void put(const std::string& key, const std::string& expr) { out_ << "  " << target_ << key << " = " << expr << ";\n"; }

  std::string parse_url_expr(const std::string& text, const std::string& key) {
    // Written as a check in the generated code: the parse happens while the
    // context is built.
    return "shell::expect(shell::parse_url(" + cpp_string(text) + "), " +
           cpp_string("failed to parse the address of " + (where_.empty() ? key : where_ + "." + key)) + ")";
  }

  const fs::path& file() const { return file_; }
  const std::string& where() const { return where_; }
  std::ostream& out() { return out_; }

 private:
  const fs::path& file_;
  std::string where_;
  const json& object_;
  std::string target_;
  std::ostream& out_;
  std::vector<std::string> unread_;
};

std::string color_expr(Section& s, const std::string& key, const json& v) {
  // "#RRGGBB" or "#RRGGBBAA"
  std::string t = v.is_string() ? v.get<std::string>() : "";
  if ((t.size() != 7 && t.size() != 9) || t[0] != '#' ||
      t.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
    s.fail(key, "must be a colour \"#RRGGBB\" or \"#RRGGBBAA\"");
  auto byte = [&](std::size_t i) { return std::to_string(std::stoi(t.substr(i, 2), nullptr, 16)); };
  return "shell::Color{" + byte(1) + ", " + byte(3) + ", " + byte(5) + ", " + (t.size() == 9 ? byte(7) : "255") + "}";
}

void emit_window(const fs::path& file, const std::string& where, const json& w, std::ostream& out) {
  out << "  {\n  shell::WindowSpec window;\n";
  {
    Section s(file, where, w, "window.", out);
    s.text("label");
    s.flag("create");
    if (const json* v = s.take("url")) {
      if (!v->is_string()) s.fail("url", "must be an app path or an address");
      std::string t = v->get<std::string>();
      if (t.find("://") != std::string::npos)
        s.put("url", "shell::PageRef(" + s.parse_url_expr(t, "url") + ")");
      else
        s.put("url", "shell::PageRef(shell::AppPath{" + cpp_string(t) + "})");
    }
    s.text("user_agent", true);
    s.flag("drag_drop_enabled");
    s.flag("center");
    for (const char* k : {"x", "y", "min_width", "min_height", "max_width", "max_height"}) s.number(k, true);
    s.number("width");
    s.number("height");
    if (const json* v = s.take("prevent_overflow")) {
      // A plain switch, or the margin to keep from the monitor's edges.
      if (v->is_null()) s.put("prevent_overflow", "std::nullopt");
      else if (v->is_boolean()) s.put("prevent_overflow", std::string("shell::PreventOverflow(") + (v->get<bool>() ? "true" : "false") + ")");
      else if (v->is_object() && v->size() == 2 && v->contains("width") && v->contains("height") &&
               (*v)["width"].is_number() && (*v)["height"].is_number() && (*v)["width"].get<double>() >= 0 &&
               (*v)["height"].get<double>() >= 0)
        s.put("prevent_overflow", "shell::PreventOverflow(shell::Size{" + cpp_double((*v)["width"].get<double>()) + ", " +
                                      cpp_double((*v)["height"].get<double>()) + "})");
      else s.fail("prevent_overflow", "must be true, false or a margin {\"width\": <n>, \"height\": <n>}");
    }
    for (const char* k : {"resizable", "maximizable", "minimizable", "closable"}) s.flag(k);
    s.text("title");
    for (const char* k : {"fullscreen", "focus", "focusable", "transparent", "maximized", "visible", "decorations",
                          "always_on_bottom", "always_on_top", "visible_on_all_workspaces", "content_protected",
                          "skip_taskbar"})
      s.flag(k);
    s.text("window_classname", true);
    s.choice("theme", {{"light", "shell::Theme::light"}, {"dark", "shell::Theme::dark"}}, true);
    s.choice("title_bar_style", {{"visible", "shell::TitleBarStyle::visible"},
                                 {"transparent", "shell::TitleBarStyle::transparent"},
                                 {"overlay", "shell::TitleBarStyle::overlay"}});
    s.absent("traffic_light_position");
    s.flag("hidden_title");
    s.flag("accept_first_mouse");
    s.text("tabbing_identifier", true);
    s.text("additional_browser_args", true);
    s.flag("shadow");
    s.absent("window_effects");
    s.flag("incognito");
    s.text("parent", true);
    s.url("proxy_url", true);
    for (const char* k : {"zoom_hotkeys_enabled", "browser_extensions_enabled", "use_https_scheme"}) s.flag(k);
    s.flag("devtools", true);
    if (const json* v = s.take("background_color"))
      s.put("background_color", v->is_null() ? "std::nullopt" : color_expr(s, "background_color", *v));
    s.choice("background_throttling",
             {{"disabled", "shell::BackgroundThrottling::disabled"},
              {"suspend", "shell::BackgroundThrottling::suspend"},
              {"throttle", "shell::BackgroundThrottling::throttle"}},
             true);
    s.flag("javascript_disabled");
    s.flag("allow_link_preview");
    s.flag("disable_input_accessory_view");
    s.path("data_directory", true);
    s.absent("data_store_identifier");
    s.choice("scroll_bar_style", {{"default", "shell::ScrollBarStyle::default_style"},
                                  {"fluentOverlay", "shell::ScrollBarStyle::fluent_overlay"}});
    for (const char* k : {"activity_name", "created_by_activity_name", "requested_by_scene_identifier"})
      s.text(k, true);
    s.flag("general_autofill_enabled");
  }
  out << "  config.app.windows.push_back(std::move(window));\n  }\n";
}

std::string csp_expr(Section& s, const std::string& key, const json& v) {
  if (v.is_string()) return "shell::CspPolicy(std::string(" + cpp_string(v.get<std::string>()) + "))";
  if (!v.is_object()) s.fail(key, "must be a policy text or a map of directives");
  std::string m = "shell::CspPolicy(std::map<std::string, std::vector<std::string>>{";
  for (const auto& [directive, sources] : v.items()) {
    m += "{" + cpp_string(directive) + ", {";
    std::vector<std::string> list;
    if (sources.is_string()) list.push_back(sources.get<std::string>());
    else if (sources.is_array())
      for (const auto& src : sources) {
        if (!src.is_string()) s.fail(key + "." + directive, "must be a list of sources");
        list.push_back(src.get<std::string>());
      }
    else s.fail(key + "." + directive, "must be a list of sources");
    for (const auto& src : list) m += cpp_string(src) + ", ";
    m += "}}, ";
  }
  return m + "})";
}

void emit_security(const fs::path& file, const json& sec, std::ostream& out) {
  Section s(file, "app.security", sec, "config.app.security.", out);
  for (const char* k : {"csp", "dev_csp"})
    if (const json* v = s.take(k)) s.put(k, v->is_null() ? "std::nullopt" : csp_expr(s, k, *v));
  s.flag("freeze_prototype");
  if (const json* v = s.take("asset_csp_modification_off")) {
    if (v->is_boolean()) {
      s.put("asset_csp_modification_off", v->get<bool>() ? "true" : "false");
    } else if (v->is_array()) {
      std::string list = "shell::CspModificationOff(std::vector<std::string>{";
      for (const auto& d : *v) {
        if (!d.is_string()) s.fail("asset_csp_modification_off", "must be a switch or a list of directives");
        list += cpp_string(d.get<std::string>()) + ", ";
      }
      s.put("asset_csp_modification_off", list + "})");
    } else {
      s.fail("asset_csp_modification_off", "must be a switch or a list of directives");
    }
  }
  if (const json* v = s.take("asset_protocol")) {
    Section ap(file, "app.security.asset_protocol", *v, "config.app.security.asset_protocol.", out);
    if (const json* scope = ap.take("scope")) {
      if (!scope->is_array()) ap.fail("scope", "must be a list of paths");
      std::string list = "shell::AssetScope(std::vector<std::filesystem::path>{";
      for (const auto& p : *scope) {
        if (!p.is_string()) ap.fail("scope", "must be a list of paths");
        list += "std::filesystem::path(" + cpp_string(p.get<std::string>()) + "), ";
      }
      ap.put("scope", list + "})");
    }
    ap.flag("enabled");
  }
  if (const json* v = s.take("pattern")) {
    if (*v == "default") s.put("pattern", "shell::BridgePattern(shell::BridgeDefaultMode{})");
    else if (v->is_object() && v->size() == 1 && v->contains("isolation") && (*v)["isolation"].is_string())
      s.put("pattern", "shell::BridgePattern(shell::BridgeIsolationMode{" +
                           cpp_string((*v)["isolation"].get<std::string>()) + "})");
    else s.fail("pattern", "must be \"default\" or {\"isolation\": <folder>}");
  }
  if (const json* v = s.take("capabilities")) {
    if (!v->is_array()) s.fail("capabilities", "must be a list of capability identifiers");
    std::string list = "std::vector<shell::CapabilityEntry>{";
    for (const auto& c : *v) {
      if (!c.is_string()) s.fail("capabilities", "must be a list of capability identifiers");
      list += "shell::CapabilityEntry(std::string(" + cpp_string(c.get<std::string>()) + ")), ";
    }
    s.put("capabilities", list + "}");
  }
  if (const json* v = s.take("headers")) {
    if (v->is_null()) {
      s.put("headers", "std::nullopt");
    } else {
      if (!v->is_object()) s.fail("headers", "must be a map from header name to value");
      std::string m = "std::map<std::string, std::string>{";
      for (const auto& [name, value] : v->items()) {
        if (!value.is_string()) s.fail("headers." + name, "must be a text");
        m += "{" + cpp_string(name) + ", " + cpp_string(value.get<std::string>()) + "}, ";
      }
      s.put("headers", m + "}");
    }
  }
}

struct Identity {
  std::string authors, description, package_name, company;
};

Identity read_identity(const fs::path& file, const json& section, std::ostream& out) {
  Identity identity;
  Section id(file, "identity", section, "", out);
  auto get = [&](const char* key, std::string& into) {
    if (const json* t = id.take(key)) {
      if (!t->is_string()) id.fail(key, "must be a text");
      into = t->get<std::string>();
    }
  };
  get("authors", identity.authors);
  get("description", identity.description);
  get("package_name", identity.package_name);
  get("company", identity.company);
  return identity;
}

void emit_app(const fs::path& file, const json& app, std::ostream& out) {
  Section s(file, "app", app, "config.app.", out);
  if (const json* windows = s.take("windows")) {
    if (!windows->is_array()) s.fail("windows", "must be a list of window definitions");
    for (std::size_t i = 0; i < windows->size(); ++i)
      emit_window(file, "app.windows[" + std::to_string(i) + "]", (*windows)[i], out);
  }
  if (const json* sec = s.take("security")) emit_security(file, *sec, out);
  s.absent("tray_icon");
  s.flag("macos_private_api");
  s.flag("global_script_api");
  s.flag("gtk_app_id");
}

void emit_build(const fs::path& file, const json& build, std::ostream& out) {
  Section s(file, "build", build, "config.build.", out);
  s.url("dev_url", true);
  if (const json* v = s.take("frontend_source")) {
    if (v->is_string() && v->get<std::string>().find("://") != std::string::npos)
      s.put("frontend_source", "shell::FrontendSource(" + s.parse_url_expr(v->get<std::string>(), "frontend_source") + ")");
    else if (v->is_string())
      s.put("frontend_source", "shell::FrontendSource(std::filesystem::path(" + cpp_string(v->get<std::string>()) + "))");
    else s.fail("frontend_source", "must be an address or a folder path");
  }
  for (const char* k : {"before_dev_command", "before_build_command", "before_bundle_command", "runner"}) s.text(k, true);
  s.texts("features", true);
  s.texts("additional_watch_folders", false, "std::filesystem::path");
  s.flag("remove_unused_commands");
}

// "all", one package format or a list of them.
void emit_package_targets(Section& s, const json& v) {
  static const std::map<std::string, std::string> formats = {
      {"deb", "deb"}, {"rpm", "rpm"}, {"appimage", "appimage"}, {"msi", "msi"},
      {"nsis", "nsis"}, {"app", "app"}, {"dmg", "dmg"}};
  auto format = [&](const json& f) {
    auto it = f.is_string() ? formats.find(f.get<std::string>()) : formats.end();
    if (it == formats.end()) s.fail("targets", "must be \"all\", a package format or a list of them");
    return "shell::PackageFormat::" + it->second;
  };
  if (v == "all") s.put("targets", "shell::PackageTargets(shell::AllTargets{})");
  else if (v.is_string()) s.put("targets", "shell::PackageTargets(" + format(v) + ")");
  else if (v.is_array()) {
    std::string list = "shell::PackageTargets(std::vector<shell::PackageFormat>{";
    for (const auto& f : v) list += format(f) + ", ";
    s.put("targets", list + "})");
  } else s.fail("targets", "must be \"all\", a package format or a list of them");
}

void emit_packaging(const fs::path& file, const json& packaging, std::ostream& out) {
  Section s(file, "packaging", packaging, "config.packaging.", out);
  s.flag("active");
  if (const json* v = s.take("targets")) emit_package_targets(s, *v);
  s.flag("updater_artifacts");
  for (const char* k : {"publisher", "homepage", "copyright", "license", "category", "short_description",
                        "long_description"})
    s.text(k, true);
  s.path("license_file", true);
  s.texts("icons");
  for (const char* k : {"resources", "file_associations", "external_binaries"}) s.texts(k, true);
  s.flag("use_local_tools_dir");
}

Identity emit_config(const fs::path& file, const json& root, std::ostream& out) {
  Identity identity;
  Section top(file, "", root, "config.", out);
  top.text("product_name", true);
  top.text("version", true);
  if (const json* v = top.take("identifier"); !v || !v->is_string() || v->get<std::string>().empty())
    top.fail("identifier", "is required: a reverse-domain name");
  else
    top.put("identifier", "std::string(" + cpp_string(v->get<std::string>()) + ")");
  top.text("main_binary_name", true);
  top.text("schema", true);

  if (const json* v = top.take("identity")) identity = read_identity(file, *v, out);
  if (const json* app = top.take("app")) emit_app(file, *app, out);
  if (const json* build = top.take("build")) emit_build(file, *build, out);
  if (const json* pkg = top.take("packaging")) emit_packaging(file, *pkg, out);
  if (const json* plugins = top.take("plugins")) {
    if (!plugins->is_object()) top.fail("plugins", "must be a map from plugin name to its settings");
    for (const auto& [name, settings] : plugins->items())
      out << "  config.plugins.emplace(" << cpp_string(name) << ", " << cpp_string(settings.dump()) << ");\n";
  }
  return identity;
}

// ------------------------------------------------------------ assets

struct Asset {
  std::string key;
  std::vector<std::uint8_t> compressed;
};

std::vector<std::uint8_t> brotli_compress(const std::string& data) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(data.size()) + 16);
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, data.size(),
                             reinterpret_cast<const std::uint8_t*>(data.data()), &size, out.data()))
    throw InputError{"brotli compression failed"};
  out.resize(size);
  return out;
}

std::vector<Asset> read_frontend(const fs::path& dir) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) input_error(dir, "", "the frontend folder does not exist");
  std::vector<Asset> assets;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    std::string key = "/" + fs::relative(it->path(), dir).generic_string();
    assets.push_back({key, brotli_compress(read_file(it->path()))});
  }
  if (ec) input_error(dir, "", ec.message());
  if (assets.empty()) input_error(dir, "", "the frontend folder holds no files");
  if (std::none_of(assets.begin(), assets.end(), [](const Asset& a) { return a.key == "/index.html"; }))
    input_error(dir / "index.html", "", "missing: the app's first page");
  std::sort(assets.begin(), assets.end(), [](const Asset& a, const Asset& b) { return a.key < b.key; });
  return assets;
}

// The web application's address is written twice: build.dev_url in the
// settings, and in the loader page, as the text assigned to a script name
// ending in "_URL" (VANTO_URL = "http://..."), the address it moves on to.
// Each such address must be at the settings' origin, so that the two cannot
// drift apart. An address in the settings that does not parse is left to the
// context's own check at start-up.
void check_web_app_address(const fs::path& config, const json& root, const fs::path& frontend) {
  const json* build = root.contains("build") ? &root["build"] : nullptr;
  if (build == nullptr || !build->is_object() || !build->contains("dev_url") || !(*build)["dev_url"].is_string()) return;
  shell::Result<shell::Url> web_app = shell::parse_url((*build)["dev_url"].get<std::string>());
  if (!web_app.ok()) return;
  const fs::path page = frontend / "index.html";
  const std::string text = read_file(page);
  for (std::size_t at = text.find("_URL"); at != std::string::npos; at = text.find("_URL", at + 1)) {
    std::size_t eq = text.find_first_not_of(" \t", at + 4);
    if (eq == std::string::npos || text[eq] != '=') continue;  // not an assignment
    std::size_t quote = text.find_first_not_of(" \t", eq + 1);
    if (quote == std::string::npos || (text[quote] != '"' && text[quote] != '\'')) continue;  // not of a text
    std::size_t end = text.find(text[quote], quote + 1);
    if (end == std::string::npos) continue;
    std::string address = text.substr(quote + 1, end - quote - 1);
    shell::Result<shell::Url> url = shell::parse_url(address);
    if (!url.ok() || url->origin() != web_app->origin()) {
      input_error(page, "", "the web application's address \"" + address + "\" is not at " + web_app->origin() +
                                ", the origin of build.dev_url in " + config.filename().string());
    }
  }
}

// ------------------------------------------------------------ output

struct Args {
  fs::path config, capabilities, frontend, icon, out, rc_values;
};

Args parse_args(int argc, char** argv) {
  Args args;
  std::map<std::string, fs::path*> flags = {{"--config", &args.config},     {"--capabilities", &args.capabilities},
                                            {"--frontend", &args.frontend}, {"--icon", &args.icon},
                                            {"--out", &args.out},           {"--rc-values", &args.rc_values}};
  for (int i = 1; i < argc; ++i) {
    auto it = flags.find(argv[i]);
    if (it == flags.end() || i + 1 >= argc) throw InputError{std::string("usage: unexpected argument ") + argv[i]};
    *it->second = argv[++i];
  }
  for (const char* required : {"--config", "--capabilities", "--frontend", "--icon", "--out"})
    if (flags[required]->empty()) throw InputError{std::string("usage: ") + required + " is required"};
  return args;
}

void write_if_changed(const fs::path& path, const std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (in && std::string(std::istreambuf_iterator<char>(in), {}) == text) return;
  in.close();
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw InputError{path.string() + ": cannot be written"};
}

std::string rc_values(const fs::path& file, const json& root, const Identity& identity, const std::string& version,
                      const shell::SemVer& semver) {
  auto text = [&](const char* key) -> std::string {
    return root.contains(key) && root[key].is_string() ? root[key].get<std::string>() : std::string();
  };
  std::string numbers = std::to_string(semver.major) + "," + std::to_string(semver.minor) + "," +
                        std::to_string(semver.patch) + ",0";
  // windres reads the texts as C strings; keep them plain.
  auto rc_text = [](const std::string& t) { return cpp_string(t); };
  std::ostringstream rc;
  rc << "// Generated by contextgen from " << file.filename().string() << ". Do not edit.\n"
     << "#define VANTO_RC_PRODUCT_NAME " << rc_text(text("product_name")) << "\n"
     << "#define VANTO_RC_VERSION_TEXT " << rc_text(version) << "\n"
     << "#define VANTO_RC_FILEVERSION " << numbers << "\n"
     << "#define VANTO_RC_COMPANY " << rc_text(identity.company) << "\n";
  return rc.str();
}

int generate(const Args& args) {
  json root;
  {
    std::string text = read_file(args.config);
    try {
      root = json::parse(text);
    } catch (const json::parse_error& e) {
      input_error(args.config, "", std::string("malformed JSON: ") + e.what());
    }
  }

  std::ostringstream config_code;
  Identity identity = emit_config(args.config, root, config_code);

  std::vector<Asset> assets = read_frontend(args.frontend);
  shell::Result<RgbaImage> icon = first_icon_image(args.icon);
  if (!icon.ok()) throw InputError{icon.error().message};
  shell::Result<std::string> acl = emit_acl(args.capabilities);
  if (!acl.ok()) throw InputError{acl.error().message};

  std::string name = root.contains("product_name") && root["product_name"].is_string()
                         ? root["product_name"].get<std::string>() : std::string();
  std::string version = root.contains("version") && root["version"].is_string()
                            ? root["version"].get<std::string>() : std::string();
  // Checked here once; the context parses the same text again as it is built.
  shell::Result<shell::SemVer> semver = shell::parse_semver(version);
  if (!semver.ok()) input_error(args.config, "version", "not a semantic version: " + semver.error().message);
  check_web_app_address(args.config, root, args.frontend);

  std::ostringstream src;
  src << "// Generated by contextgen from the project's settings, capabilities, frontend and icon.\n"
         "// Do not edit: change the inputs instead.\n"
         "#include <cstdint>\n#include <map>\n#include <memory>\n#include <optional>\n#include <string>\n"
         "#include <string_view>\n#include <utility>\n#include <vector>\n\n"
         "#include \"shell/context.hpp\"\n#include \"shell/fatal.hpp\"\n\n"
         "namespace {\n\n";
  for (std::size_t i = 0; i < assets.size(); ++i)
    src << "// " << assets[i].key << "\nconstexpr std::uint8_t kAsset" << i << "[] = "
        << cpp_bytes(assets[i].compressed) << ";\n\n";
  src << "constexpr shell::AssetEntry kAssetEntries[] = {\n";
  for (std::size_t i = 0; i < assets.size(); ++i)
    src << "    {" << cpp_string(assets[i].key) << ", kAsset" << i << "},\n";
  src << "};\n\n"
      << "// The window icon: " << icon->width << " x " << icon->height << " RGBA, from the first image of "
      << args.icon.filename().string() << ".\n"
      << "constexpr std::uint8_t kWindowIcon[] = " << cpp_bytes(icon->rgba) << ";\n\n"
      << "}  // namespace\n\n"
      << "const shell::AssetTable kAppAssets{kAssetEntries, {}, {}};\n\n"
      << "shell::AppContext create_context(shell::AssetTable table) {\n"
      << "  shell::AppConfig config;\n"
      << config_code.str() << "\n"
      << "  auto assets = std::make_unique<shell::EmbeddedAssets>(table);\n\n"
      << "  shell::AppIdentity identity;\n"
      << "  identity.name = std::string(" << cpp_string(name) << ");\n"
      << "  identity.version = shell::expect(shell::parse_semver(" << cpp_string(version)
      << "), \"failed to parse the application version\");\n"
      << "  identity.authors = " << cpp_string(identity.authors) << ";\n"
      << "  identity.description = " << cpp_string(identity.description) << ";\n"
      << "  identity.package_name = " << cpp_string(identity.package_name) << ";\n\n"
      << acl.value() << "\n"
      << "  shell::AppContext context;\n"
      << "  context.config = std::move(config);\n"
      << "  context.identity = std::move(identity);\n"
      << "  context.window_icon = shell::Image{kWindowIcon, " << icon->width << ", " << icon->height << "};\n"
      << "  context.authority = std::move(authority);\n"
      << "  context.assets = std::move(assets);\n"
      << "  return context;\n"
      << "}\n";

  write_if_changed(args.out, src.str());
  if (!args.rc_values.empty()) write_if_changed(args.rc_values, rc_values(args.config, root, identity, version, *semver));
  return 0;
}

}  // namespace
}  // namespace contextgen

int main(int argc, char** argv) {
  try {
    return contextgen::generate(contextgen::parse_args(argc, argv));
  } catch (const contextgen::InputError& e) {
    std::cerr << "contextgen: " << e.text << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "contextgen: " << e.what() << "\n";
    return 1;
  }
}
