// Access control for the script bridge: the permission catalogue, the grant
// table resolved from the application's capabilities, and admission.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "shell/result.hpp"
#include "shell/url.hpp"

namespace shell {

// ------------------------------------------------------------ catalogue

struct PermissionSetDef {
  std::string identifier;
  std::string description;
  std::vector<std::string> permissions;  // same-area identifiers or "area:set" references
};

struct PermissionDef {
  std::string identifier;
  std::optional<std::string> description;
  std::vector<std::string> commands_allow;
  std::vector<std::string> commands_deny;
  std::optional<std::vector<std::string>> scope_allow;  // JSON texts
  std::optional<std::vector<std::string>> scope_deny;
  std::optional<std::vector<std::string>> platforms;
  std::optional<std::uint32_t> version;
};

struct PermissionManifest {
  std::optional<PermissionSetDef> default_set;
  std::map<std::string, PermissionDef> permissions;
  std::map<std::string, PermissionSetDef> permission_sets;
  std::optional<std::string> global_scope_schema;  // JSON text
};

// Area key ("core", "core:window", "log", ...) -> manifest.
using Catalogue = std::map<std::string, PermissionManifest>;

// ------------------------------------------------------------ grants

// Wildcard text matched against a whole label: "*" matches any run of
// characters, "?" any one character, "\\" escapes the next character.
class LabelPattern {
 public:
  static Result<LabelPattern> compile(std::string_view text);
  [[nodiscard]] bool matches(std::string_view label) const;
  [[nodiscard]] const std::string& text() const { return text_; }

 private:
  std::string text_;
  std::vector<std::string> tokens_;  // compiled form, owned by the implementation
};

// Matches remote page addresses for grants made to remote origins.
class UrlPattern {
 public:
  static Result<UrlPattern> compile(std::string_view text);
  [[nodiscard]] bool matches(const Url& url) const;
  [[nodiscard]] const std::string& text() const { return text_; }

 private:
  std::string text_;
  std::vector<std::string> parts_;
};

struct LocalOrigin {};
struct RemoteOrigin {
  UrlPattern pattern;
};

struct CommandGrant {
  std::variant<LocalOrigin, RemoteOrigin> origin;
  std::vector<LabelPattern> windows;
  std::vector<LabelPattern> webviews;
  std::optional<std::uint64_t> scope_id;
};

struct ResolvedScope {
  std::vector<std::string> allow;  // JSON texts
  std::vector<std::string> deny;
};

struct GrantTable {
  std::map<std::string, std::vector<CommandGrant>> allowed_commands;
  std::map<std::string, std::vector<CommandGrant>> denied_commands;
  std::map<std::uint64_t, ResolvedScope> command_scopes;
  std::map<std::string, ResolvedScope> global_scopes;
  bool app_commands_governed = false;
};

// ------------------------------------------------------------ admission

// Where the sending document came from, as the shell (never the page) saw it.
struct PageOrigin {
  bool local = false;
  Url url;  // the document's address
};

struct AdmissionRequest {
  std::string_view key;  // command key as the page sent it
  std::string_view window_label;
  std::string_view webview_label;
  const PageOrigin& origin;
};

enum class Verdict {
  admitted,          // area command with matching grants: run its handler
  app_command,       // local page, application command: goes to the app's handler
  refused,           // "Command <key> not allowed by ACL"
};

struct Admission {
  Verdict verdict = Verdict::refused;
  std::vector<const CommandGrant*> grants;  // the matching grants when admitted
};

class Authority {
 public:
  Authority() = default;
  Authority(Catalogue catalogue, GrantTable grants);

  // Pure decision: never touches state, safe from any thread.
  [[nodiscard]] Admission admit(const AdmissionRequest& request) const;

  [[nodiscard]] const Catalogue& catalogue() const { return catalogue_; }
  [[nodiscard]] const GrantTable& grants() const { return grants_; }

 private:
  Catalogue catalogue_;
  GrantTable grants_;
};

// The texts a refused or unknown request fails with.
std::string refusal_text(std::string_view key);
std::string not_found_text(std::string_view name);

}  // namespace shell
