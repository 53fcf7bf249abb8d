// Access control for the script bridge: the permission catalogue, the grant
// table resolved from the application's capabilities, and admission.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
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

  bool operator==(const PermissionSetDef&) const = default;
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

  bool operator==(const PermissionDef&) const = default;
};

struct PermissionManifest {
  std::optional<PermissionSetDef> default_set;
  std::map<std::string, PermissionDef> permissions;
  std::map<std::string, PermissionSetDef> permission_sets;
  std::optional<std::string> global_scope_schema;  // JSON text

  bool operator==(const PermissionManifest&) const = default;
};

// Area key ("core", "core:window", "log", ...) -> manifest.
using Catalogue = std::map<std::string, PermissionManifest>;

// ------------------------------------------------------------ grants

// Wildcard text matched against a whole label, byte for byte:
//   "*"  matches any run of bytes, the empty run included;
//   "?"  matches exactly one byte;
//   a backslash makes the next character literal (backslash-star is a star).
// Every other character matches itself, so "main" matches only "main".
// Malformed: an empty pattern, a trailing lone backslash, control characters
// (bytes below 0x20 and 0x7f).
class LabelPattern {
 public:
  static Result<LabelPattern> compile(std::string_view text);
  [[nodiscard]] bool matches(std::string_view label) const;
  [[nodiscard]] const std::string& text() const { return text_; }
  // Patterns are equal when their texts are: the compiled form follows.
  bool operator==(const LabelPattern& other) const { return text_ == other.text_; }

 private:
  std::string text_;
  // Compiled form: the pattern with escapes removed, and per byte whether it
  // is a literal or one of the two wildcards. Empty `kinds_` = no wildcard,
  // match by equality with `literal_`.
  std::string literal_;
  std::string kinds_;  // 'l' literal, '?' one byte, '*' any run
};

// Matches remote page addresses for grants made to remote origins:
//   <scheme>://<host>[:<port>][<path>]
// scheme: "http" or "https". host: a lower-case domain name or IPv4 address,
// optionally with a leading "*." that stands for one or more labels before
// the rest ("*.example.com" matches "a.example.com", "a.b.example.com", not
// "example.com"), or a bracketed IPv6 address. port: digits or "*" (any);
// absent = the scheme's default. path: starts with "/", a wildcard text as
// for labels ("/app/*"); absent = any path. The page's query and fragment
// are ignored. Anything else (other schemes, user info, "#" in the pattern,
// wildcards elsewhere, upper case in the host) is rejected at compile time,
// so a pattern that compiles is one this matcher can decide.
class UrlPattern {
 public:
  static Result<UrlPattern> compile(std::string_view text);
  [[nodiscard]] bool matches(const Url& url) const;
  [[nodiscard]] const std::string& text() const { return text_; }
  bool operator==(const UrlPattern& other) const { return text_ == other.text_; }

 private:
  std::string text_;
  std::string scheme_;
  std::string host_;             // without the "*." prefix
  bool any_subdomain_ = false;   // pattern host began with "*."
  std::optional<std::uint16_t> port_;  // absent = any port ("*")
  std::optional<LabelPattern> path_;   // absent = any path
};

struct LocalOrigin {
  bool operator==(const LocalOrigin&) const = default;
};
struct RemoteOrigin {
  UrlPattern pattern;
  bool operator==(const RemoteOrigin&) const = default;
};

struct CommandGrant {
  std::variant<LocalOrigin, RemoteOrigin> origin;
  std::vector<LabelPattern> windows;
  std::vector<LabelPattern> webviews;
  std::optional<std::uint64_t> scope_id;

  bool operator==(const CommandGrant&) const = default;
};

struct ResolvedScope {
  std::vector<std::string> allow;  // JSON texts
  std::vector<std::string> deny;

  bool operator==(const ResolvedScope&) const = default;
};

// Command key -> grants. Byte-order keys; the transparent comparator lets a
// request's key be looked up without copying it.
using CommandGrants = std::map<std::string, std::vector<CommandGrant>, std::less<>>;

struct GrantTable {
  CommandGrants allowed_commands;
  CommandGrants denied_commands;
  std::map<std::uint64_t, ResolvedScope> command_scopes;
  std::map<std::string, ResolvedScope> global_scopes;
  bool app_commands_governed = false;

  bool operator==(const GrantTable&) const = default;
};

// ------------------------------------------------------------ admission

// Whether a document is one of the shell's own pages: its scheme and host are
// those under which the shell serves its assets (a custom scheme and fixed
// host, or http and a reserved host), with no port and no user info; or its
// scheme is one the application registered. Everything else is remote,
// whatever its host: a server on this machine (http://localhost:3001) too.
bool is_local_origin(const Url& document, std::string_view asset_scheme, std::string_view asset_host,
                     std::span<const std::string_view> app_schemes = {});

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

// The prefix of the keys of the shell's own command areas:
// "plugin:<area>|<command>". Keys without it are the application's commands.
inline constexpr std::string_view kCommandPrefix = "plugin:";

class Authority {
 public:
  Authority() = default;
  Authority(Catalogue catalogue, GrantTable grants);

  // Pure decision: never touches state, safe from any thread.
  //  1. A key without "plugin:" from a local page is an application command
  //     (unless the table governs those): Verdict::app_command.
  //  2. A key in the denied map is refused.
  //  3. Grants under the key match when their origin matches the page (local
  //     grant - local page; remote grant - remote page whose address its
  //     pattern accepts) and a webview pattern matches the webview's label
  //     or a window pattern matches the window's label.
  //  4. Matching grants: admitted with them; none: refused.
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
