// contextgen: turns the project's inputs (settings, capabilities, frontend
// folder, icon) into the C++ source of create_context and the values the
// Windows resource script takes from the same settings.
//
//   contextgen --config <app.json> --capabilities <dir> --frontend <dir>
//              --icon <icon.ico> --out <create_context.cpp> [--rc-values <file>]
//
// Any problem with an input fails the build with a message that names the
// file and the problem. The parts: settings.* walks the settings, emit_*
// write them and the access-control tables as code, frontend.* and icon.*
// read the assets, checks.* compares inputs, source.* writes the files.
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "checks.hpp"
#include "emit_acl.hpp"
#include "emit_config.hpp"
#include "input.hpp"
#include "source.hpp"

namespace fs = std::filesystem;
using nlohmann::json;

namespace contextgen {
namespace {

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

json read_settings(const fs::path& config) {
  std::string text = read_file(config);
  try {
    return json::parse(text);
  } catch (const json::parse_error& e) {
    input_error(config, "", std::string("malformed JSON: ") + e.what());
  }
}

std::string top_text(const json& root, const char* key) {
  return root.contains(key) && root[key].is_string() ? root[key].get<std::string>() : std::string();
}

int generate(const Args& args) {
  const json root = read_settings(args.config);
  ContextParts parts;
  std::ostringstream config_code;
  parts.identity = emit_config(args.config, root, config_code);
  parts.config_code = config_code.str();
  parts.assets = read_frontend(args.frontend);
  shell::Result<RgbaImage> icon = first_icon_image(args.icon);
  if (!icon.ok()) throw InputError{icon.error().message};
  parts.icon = std::move(*icon);
  parts.icon_file = args.icon;
  shell::Result<std::string> acl = emit_acl(args.capabilities);
  if (!acl.ok()) throw InputError{acl.error().message};
  parts.acl_code = std::move(*acl);
  parts.name = top_text(root, "product_name");
  parts.version = top_text(root, "version");
  const shell::SemVer semver = check_version(args.config, root);
  check_web_app_address(args.config, root, args.frontend);

  write_if_changed(args.out, context_source(parts));
  if (!args.rc_values.empty())
    write_if_changed(args.rc_values, rc_values(args.config, parts.name, parts.identity, parts.version, semver));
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
