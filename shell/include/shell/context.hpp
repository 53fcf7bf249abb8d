// Everything compiled in that the shell is given at start.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "shell/acl.hpp"
#include "shell/assets.hpp"
#include "shell/config.hpp"
#include "shell/semver.hpp"

namespace shell {

struct AppIdentity {
  std::string name;
  SemVer version;
  std::string_view authors;
  std::string_view description;
  std::string_view package_name;
};

// RGBA pixels, rows top to bottom, alpha not premultiplied; constant data.
struct Image {
  std::span<const std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct AppContext {
  AppConfig config;
  std::unique_ptr<AssetProvider> assets;
  AppIdentity identity;
  Authority authority;
  Image window_icon;

  AppContext() = default;
  AppContext(AppContext&&) = default;
  AppContext& operator=(AppContext&&) = default;
  AppContext(const AppContext&) = delete;
  AppContext& operator=(const AppContext&) = delete;
};

}  // namespace shell

// Generated at build time from the project's settings.
shell::AppContext create_context(shell::AssetTable assets);
// The compiled-in asset table of the same generated unit.
extern const shell::AssetTable kAppAssets;
