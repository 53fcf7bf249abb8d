// Checks across inputs that no single setting can make on its own.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>

#include "shell/semver.hpp"

namespace contextgen {

// The settings' version as a semantic version, or an input error.
shell::SemVer check_version(const std::filesystem::path& config, const nlohmann::json& root);

// The web application's address is written twice: build.dev_url in the
// settings, and in the loader page, as the text assigned to a script name
// ending in "_URL" (VANTO_URL = "http://..."), the address it moves on to.
// Each such address must be at the settings' origin, so that the two cannot
// drift apart. An address in the settings that does not parse is left to the
// context's own check at start-up.
void check_web_app_address(const std::filesystem::path& config, const nlohmann::json& root,
                           const std::filesystem::path& frontend);

}  // namespace contextgen
