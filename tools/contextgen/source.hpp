// The generated files: create_context's source, and the values the Windows
// resource script takes from the settings.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "emit_config.hpp"
#include "frontend.hpp"
#include "icon.hpp"
#include "shell/semver.hpp"

namespace contextgen {

// Everything create_context is made of, each part already written or read.
struct ContextParts {
  std::string config_code;  // the configuration's assignments
  std::string acl_code;     // the statements that build `authority`
  std::vector<Asset> assets;
  RgbaImage icon;
  std::filesystem::path icon_file;
  Identity identity;
  std::string name, version;
};

std::string context_source(const ContextParts& parts);

std::string rc_values(const std::filesystem::path& config, const std::string& product_name, const Identity& identity,
                      const std::string& version, const shell::SemVer& semver);

}  // namespace contextgen
