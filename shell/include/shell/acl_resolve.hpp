// Build-time half of access control: reads a capabilities folder (the
// capabilities and the permission catalogue, as JSON) and resolves the
// capabilities against the catalogue into a GrantTable. The generator runs
// this; the executable carries only the result.
//
// Folder layout:
//   <dir>/*.json              one capability per file
//   <dir>/permissions/*.json  one catalogue area per file
//
// A capability:
//   { "identifier": "main-window", "description": "...",
//     "windows": ["main"], "webviews": [],
//     "local": true, "remote": ["https://*.example.com/app/*"],
//     "permissions": ["core:default", "core:window:allow-set-title"] }
// "description", "webviews", "local" (default true) and "remote" may be left
// out. It must name at least one window or webview, at least one origin and
// at least one permission.
//
// An area of the catalogue:
//   { "area": "core:window", "commands": ["title", "set_title"],
//     "default": ["allow-title"] }
// Each command c gets the permissions "allow-" and "deny-" followed by c with
// "_" written "-". "default" lists the members of the area's default set:
// identifiers of this area, or "<area>:<identifier>" references to another
// area's permission or set.
#pragma once

#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/acl.hpp"
#include "shell/result.hpp"

namespace shell {

// The rule that grants permissions to windows and origins.
struct Capability {
  std::string identifier;
  std::string description;
  std::vector<std::string> windows;    // label patterns
  std::vector<std::string> webviews;   // label patterns
  bool local = true;                   // granted to the shell's own pages
  std::vector<std::string> remote;     // URL patterns of remote pages
  std::vector<std::string> permissions;  // "<area>:<identifier>" references
  std::string source;                  // the file it was read from
};

struct CapabilityFolder {
  Catalogue catalogue;
  std::map<std::string, std::string> area_sources;  // area key -> file it was read from
  std::vector<Capability> capabilities;             // in file-name order
};

struct ResolvedAcl {
  Catalogue catalogue;
  GrantTable grants;
};

// "allow-" / "deny-" + command with "_" -> "-".
std::string allow_permission_id(std::string_view command);
std::string deny_permission_id(std::string_view command);
// "plugin:" + area name (the key without a leading "core:") + "|" + command.
std::string command_key(std::string_view area, std::string_view command);

// Reads and checks the folder's JSON files; fails naming the file and the fault.
Result<CapabilityFolder> load_capability_folder(const std::filesystem::path& dir);

// Follows every set of the catalogue and every reference of the capabilities
// and builds the grant table. Fails on an unknown area, set or permission, a
// reference cycle, a malformed label pattern or a remote URL pattern that
// cannot be matched, naming the file (from `area_sources` / `source`).
Result<GrantTable> resolve(const Catalogue& catalogue, std::span<const Capability> capabilities,
                           const std::map<std::string, std::string>& area_sources = {});

// load_capability_folder + resolve.
Result<ResolvedAcl> resolve_capability_folder(const std::filesystem::path& dir);

}  // namespace shell
