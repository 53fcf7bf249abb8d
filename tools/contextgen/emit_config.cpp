#include "emit_config.hpp"

#include "emit.hpp"
#include "emit_window.hpp"
#include "settings.hpp"

namespace fs = std::filesystem;

namespace contextgen {
namespace {

// A list of texts as `<open>expr(text), ...<close>`; `what` says what the
// member must be when an item is not a text.
std::string text_list(const Section& s, const std::string& key, const json& v, const std::string& open,
                      const std::string& item_open, const std::string& item_close, const std::string& close,
                      const std::string& what) {
  if (!v.is_array()) s.fail(key, what);
  std::string list = open;
  for (const auto& item : v) {
    if (!item.is_string()) s.fail(key, what);
    list += item_open + cpp_string(item.get<std::string>()) + item_close + ", ";
  }
  return list + close;
}

std::string csp_expr(const Section& s, const std::string& key, const json& v) {
  if (v.is_string()) return "shell::CspPolicy(std::string(" + cpp_string(v.get<std::string>()) + "))";
  if (!v.is_object()) s.fail(key, "must be a policy text or a map of directives");
  std::string m = "shell::CspPolicy(std::map<std::string, std::vector<std::string>>{";
  for (const auto& [directive, sources] : v.items()) {
    const std::string where = key + "." + directive;
    json list = sources.is_string() ? json::array({sources}) : sources;
    m += "{" + cpp_string(directive) + ", " + text_list(s, where, list, "{", "", "", "}", "must be a list of sources") +
         "}, ";
  }
  return m + "})";
}

void emit_csp_modification_off(Section& s) {
  const json* v = s.take("asset_csp_modification_off");
  if (v == nullptr) return;
  const char* what = "must be a switch or a list of directives";
  if (v->is_boolean()) s.put("asset_csp_modification_off", v->get<bool>() ? "true" : "false");
  else if (v->is_array())
    s.put("asset_csp_modification_off",
          text_list(s, "asset_csp_modification_off", *v, "shell::CspModificationOff(std::vector<std::string>{", "",
                    "", "})", what));
  else s.fail("asset_csp_modification_off", what);
}

void emit_asset_protocol(Section& s, const json& v) {
  walk(s.file(), "app.security.asset_protocol", v, "config.app.security.asset_protocol.", s.out(), [](Section& ap) {
    if (const json* scope = ap.take("scope"))
      ap.put("scope", text_list(ap, "scope", *scope, "shell::AssetScope(std::vector<std::filesystem::path>{",
                                "std::filesystem::path(", ")", "})", "must be a list of paths"));
    ap.flag("enabled");
  });
}

void emit_pattern(Section& s, const json& v) {
  if (v == "default") s.put("pattern", "shell::BridgePattern(shell::BridgeDefaultMode{})");
  else if (v.is_object() && v.size() == 1 && v.contains("isolation") && v["isolation"].is_string())
    s.put("pattern", "shell::BridgePattern(shell::BridgeIsolationMode{" + cpp_string(v["isolation"].get<std::string>()) +
                         "})");
  else s.fail("pattern", "must be \"default\" or {\"isolation\": <folder>}");
}

void emit_headers(Section& s, const json& v) {
  if (v.is_null()) return s.put("headers", "std::nullopt");
  if (!v.is_object()) s.fail("headers", "must be a map from header name to value");
  std::string m = "std::map<std::string, std::string>{";
  for (const auto& [name, value] : v.items()) {
    if (!value.is_string()) s.fail("headers." + name, "must be a text");
    m += "{" + cpp_string(name) + ", " + cpp_string(value.get<std::string>()) + "}, ";
  }
  s.put("headers", m + "}");
}

void emit_security(Section& s) {
  for (const char* k : {"csp", "dev_csp"})
    if (const json* v = s.take(k)) s.put(k, v->is_null() ? "std::nullopt" : csp_expr(s, k, *v));
  s.flag("freeze_prototype");
  emit_csp_modification_off(s);
  if (const json* v = s.take("asset_protocol")) emit_asset_protocol(s, *v);
  if (const json* v = s.take("pattern")) emit_pattern(s, *v);
  if (const json* v = s.take("capabilities"))
    s.put("capabilities", text_list(s, "capabilities", *v, "std::vector<shell::CapabilityEntry>{",
                                    "shell::CapabilityEntry(std::string(", "))", "}",
                                    "must be a list of capability identifiers"));
  if (const json* v = s.take("headers")) emit_headers(s, *v);
}

Identity read_identity(Section& id) {
  Identity identity;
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

void emit_app(Section& s) {
  if (const json* windows = s.take("windows")) {
    if (!windows->is_array()) s.fail("windows", "must be a list of window definitions");
    for (std::size_t i = 0; i < windows->size(); ++i)
      emit_window(s.file(), "app.windows[" + std::to_string(i) + "]", (*windows)[i], s.out());
  }
  if (const json* sec = s.take("security"))
    walk(s.file(), "app.security", *sec, "config.app.security.", s.out(), emit_security);
  s.absent("tray_icon");
  s.flag("macos_private_api");
  s.flag("global_script_api");
  s.flag("gtk_app_id");
}

void emit_build(Section& s) {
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

void emit_packaging(Section& s) {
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

void emit_plugins(Section& top, const json& plugins) {
  if (!plugins.is_object()) top.fail("plugins", "must be a map from plugin name to its settings");
  for (const auto& [name, settings] : plugins.items())
    top.out() << "  config.plugins.emplace(" << cpp_string(name) << ", " << cpp_string(settings.dump()) << ");\n";
}

Identity emit_top(Section& top) {
  Identity identity;
  top.text("product_name", true);
  top.text("version", true);
  if (const json* v = top.take("identifier"); !v || !v->is_string() || v->get<std::string>().empty())
    top.fail("identifier", "is required: a reverse-domain name");
  else
    top.put("identifier", "std::string(" + cpp_string(v->get<std::string>()) + ")");
  top.text("main_binary_name", true);
  top.text("schema", true);
  const fs::path& file = top.file();
  if (const json* v = top.take("identity"))
    walk(file, "identity", *v, "", top.out(), [&](Section& id) { identity = read_identity(id); });
  if (const json* v = top.take("app")) walk(file, "app", *v, "config.app.", top.out(), emit_app);
  if (const json* v = top.take("build")) walk(file, "build", *v, "config.build.", top.out(), emit_build);
  if (const json* v = top.take("packaging")) walk(file, "packaging", *v, "config.packaging.", top.out(), emit_packaging);
  if (const json* v = top.take("plugins")) emit_plugins(top, *v);
  return identity;
}

}  // namespace

Identity emit_config(const fs::path& file, const json& root, std::ostream& out) {
  Identity identity;
  walk(file, "", root, "config.", out, [&](Section& top) { identity = emit_top(top); });
  return identity;
}

}  // namespace contextgen
