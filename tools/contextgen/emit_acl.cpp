// Access-control tables in the generated context: the catalogue and the
// grant table resolved here, at build time, written out as straight-line
// statements. Small helper lambdas carry the repeated shapes so the
// generated unit stays quick to compile.
#include "emit_acl.hpp"

#include <sstream>

#include "emit.hpp"
#include "shell/acl_resolve.hpp"

namespace contextgen {
namespace {

// Two items give `{"a", "b"}` and none gives `{}`, which the generated `set` helper accepts as an
// empty member list.
std::string string_list(const std::vector<std::string>& items) {
  std::string out = "{";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i != 0) out += ", ";
    out += cpp_string(items[i]);
  }
  out += "}";
  return out;
}

// The generated `allow` and `deny` helpers fill in only an identifier and one command. A
// permission with any of these fields must therefore be refused, or the field would be lost
// without notice.
bool is_plain(const shell::PermissionDef& p) {
  return !p.description && !p.scope_allow && !p.scope_deny && !p.platforms && !p.version;
}

// Writes to `out` as it goes, so an error can leave half a block behind; emit_acl then returns the
// error and drops the text.
shell::Result<void> emit_catalogue(const shell::Catalogue& catalogue, std::ostream& out) {
  std::size_t commands = 0;
  for (const auto& [area, manifest] : catalogue) {
    // Commands are counted from the allowing side only: an area with one allowing and one denying
    // permission adds 1.
    for (const auto& [id, p] : manifest.permissions) commands += p.commands_allow.size();
  }
  // The helpers live in an inner block of the generated code, while `catalogue` is declared
  // outside it because the authority takes it over later. The end() hints suit entries written in
  // the order these maps iterate; a hint that does not fit costs time, not correctness.
  out << "  // Permission catalogue: " << catalogue.size() << " areas, " << commands << " commands.\n"
      << "  shell::Catalogue catalogue;\n"
      << "  {\n"
      << "    const auto area = [&catalogue](const char* key) -> shell::PermissionManifest& {\n"
      << "      return catalogue.emplace_hint(catalogue.end(), key, shell::PermissionManifest{})->second;\n"
      << "    };\n"
      << "    const auto set = [](shell::PermissionSetDef& s, const char* id, const char* description,\n"
      << "                        std::initializer_list<const char*> members) {\n"
      << "      s.identifier = id;\n"
      << "      s.description = description;\n"
      << "      s.permissions.assign(members.begin(), members.end());\n"
      << "    };\n"
      << "    const auto allow = [](shell::PermissionManifest& m, const char* id, const char* command) {\n"
      << "      shell::PermissionDef p;\n"
      << "      p.identifier = id;\n"
      << "      p.commands_allow.emplace_back(command);\n"
      << "      m.permissions.emplace_hint(m.permissions.end(), id, std::move(p));\n"
      << "    };\n"
      << "    const auto deny = [](shell::PermissionManifest& m, const char* id, const char* command) {\n"
      << "      shell::PermissionDef p;\n"
      << "      p.identifier = id;\n"
      << "      p.commands_deny.emplace_back(command);\n"
      << "      m.permissions.emplace_hint(m.permissions.end(), id, std::move(p));\n"
      << "    };\n";
  for (const auto& [key, manifest] : catalogue) {
    // No helper can write these two parts, so the build stops instead of producing a catalogue
    // that lacks them.
    if (manifest.global_scope_schema || !manifest.permission_sets.empty()) {
      return shell::make_error("area \"" + key + "\": named permission sets and scope schemas are not carried");
    }
    // Each area gets its own braces, so the name `m` can be declared again for the next one.
    out << "    {\n"
        << "      shell::PermissionManifest& m = area(" << cpp_string(key) << ");\n";
    // The generated emplace() creates the optional set before `set` fills it; an area without a
    // default set gets no such line and its optional stays empty.
    if (manifest.default_set) {
      out << "      set(m.default_set.emplace(), " << cpp_string(manifest.default_set->identifier) << ", "
          << cpp_string(manifest.default_set->description) << ", "
          << string_list(manifest.default_set->permissions) << ");\n";
    }
    for (const auto& [id, p] : manifest.permissions) {
      // At most one of the two can be true. One allowed command and no denied one gives `allow`;
      // one of each gives neither and is refused below.
      const bool allow = p.commands_allow.size() == 1 && p.commands_deny.empty();
      const bool deny = p.commands_deny.size() == 1 && p.commands_allow.empty();
      // The helpers use a single id both as the map key and as the permission's identifier, so the
      // two must agree here.
      if (!is_plain(p) || id != p.identifier || !(allow || deny)) {
        return shell::make_error("area \"" + key + "\": permission \"" + id +
                                 "\" is not one allowing or denying command");
      }
      out << "      " << (allow ? "allow" : "deny") << "(m, " << cpp_string(id) << ", "
          << cpp_string(allow ? p.commands_allow.front() : p.commands_deny.front()) << ");\n";
    }
    out << "    }\n";
  }
  out << "  }\n\n";
  return {};
}

// The common shape (a local page, one window pattern, no webview pattern)
// has a helper of its own; anything else takes the general one.
bool is_common(const shell::CommandGrant& g) {
  // Both emit_grant_helpers and emit_grant decide by this test, which keeps the declared helpers
  // in step with the calls. A change here must still fit what the `local` helper builds: a local
  // origin, one window and no webviews.
  return std::holds_alternative<shell::LocalOrigin>(g.origin) && g.windows.size() == 1 && g.webviews.empty();
}

// Gives source text that compiles the pattern again when the generated code runs. The failure
// message is put together now: window pattern `main` for key `k` gives `window label pattern
// "main" of the grant of k`. It goes through cpp_string because it holds quotes of its own.
std::string pattern_expr(const shell::LabelPattern& p, const std::string& key, const char* what) {
  const std::string& text = p.text();
  return "shell::expect(shell::LabelPattern::compile(" + cpp_string(text) + "), " +
         cpp_string(std::string(what) + " label pattern \"" + text + "\" of the grant of " + key) + ")";
}

// An empty list gives `{}`, which becomes an empty vector argument of the `grant` helper.
std::string patterns_expr(const std::vector<shell::LabelPattern>& list, const std::string& key, const char* what) {
  std::string code = "{";
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i != 0) code += ", ";
    code += pattern_expr(list[i], key, what);
  }
  return code + "}";
}

// The helpers the grant statements call, only those that are used.
void emit_grant_helpers(const shell::GrantTable& table, std::ostream& out) {
  bool any_common = false;
  bool any_general = false;
  // Allowed and denied grants call the same helpers, so both tables are searched before anything
  // is written.
  for (const auto* map : {&table.allowed_commands, &table.denied_commands}) {
    for (const auto& [key, grants] : *map) {
      for (const shell::CommandGrant& g : grants) (is_common(g) ? any_common : any_general) = true;
    }
  }
  if (any_common) {
    // The pattern is compiled and checked inside the helper, with the
    // grant's own line as the failure's position: call sites then hold no
    // temporaries, which keeps the long routine quick to compile.
    out << "    const auto local = [](shell::CommandGrants& into, const char* key, const char* window,\n"
        << "                          const char* message, shell::SourcePosition where) {\n"
        << "      std::vector<shell::LabelPattern> windows;\n"
        << "      windows.push_back(shell::expect(shell::LabelPattern::compile(window), message, where));\n"
        << "      into[key].push_back(shell::CommandGrant{shell::LocalOrigin{}, std::move(windows), {}, std::nullopt});\n"
        << "    };\n";
  }
  // The alias lets one parameter take either origin type that emit_grant writes.
  if (any_general) {
    out << "    using Origin = std::variant<shell::LocalOrigin, shell::RemoteOrigin>;\n"
        << "    const auto grant = [](shell::CommandGrants& into, const char* key, Origin origin,\n"
        << "                          std::vector<shell::LabelPattern> windows, std::vector<shell::LabelPattern> webviews) {\n"
        << "      into[key].push_back(shell::CommandGrant{std::move(origin), std::move(windows), std::move(webviews), std::nullopt});\n"
        << "    };\n";
  }
}

// `member` is pasted into the generated code as the name of the table's field, so it must be
// spelled exactly like one. Several grants for one key become several statements, each appending
// to that key's list in order.
void emit_grant(const std::string& key, const shell::CommandGrant& g, const char* member, std::ostream& out) {
  if (is_common(g)) {
    const std::string& text = g.windows.front().text();
    out << "    local(grants." << member << ", " << cpp_string(key) << ", " << cpp_string(text) << ",\n"
        << "          " << cpp_string("window label pattern \"" + text + "\" of the grant of " + key)
        << ", shell::SourcePosition::current());\n";
    return;
  }
  // A local grant also gets here when it has, say, two window patterns or a webview pattern; the
  // text is replaced only for a remote origin.
  std::string origin = "shell::LocalOrigin{}";
  if (const auto* remote = std::get_if<shell::RemoteOrigin>(&g.origin)) {
    const std::string& text = remote->pattern.text();
    origin = "shell::RemoteOrigin{shell::expect(shell::UrlPattern::compile(" + cpp_string(text) + "), " +
             cpp_string("remote URL pattern \"" + text + "\" of the grant of " + key) + ")}";
  }
  out << "    grant(grants." << member << ", " << cpp_string(key) << ", " << origin << ",\n"
      << "          " << patterns_expr(g.windows, key, "window") << ", " << patterns_expr(g.webviews, key, "webview")
      << ");\n";
}

shell::Result<void> emit_grant_map(const shell::CommandGrants& map, const char* member, std::ostream& out) {
  for (const auto& [key, grants] : map) {
    for (const shell::CommandGrant& g : grants) {
      // Both generated helpers write std::nullopt as the scope, so letting a scoped grant through
      // would turn it into one without a scope.
      if (g.scope_id) return shell::make_error("grant of " + key + ": scoped grants are not carried");
      emit_grant(key, g, member, out);
    }
  }
  return {};
}

shell::Result<void> emit_grants(const shell::GrantTable& table, std::ostream& out) {
  // The scope tables are refused as a whole before any output, since no statement below would
  // write them.
  if (!table.command_scopes.empty() || !table.global_scopes.empty()) {
    return shell::make_error("scoped grants are not carried");
  }
  // These are numbers of keys, not of grants: one key with three grants counts once.
  out << "  // Grant table: " << table.allowed_commands.size() << " allowed and " << table.denied_commands.size()
      << " denied command keys.\n"
      << "  shell::GrantTable grants;\n"
      << "  {\n";
  // The helpers come first because the statements from both maps call them within the same
  // generated block.
  emit_grant_helpers(table, out);
  if (auto r = emit_grant_map(table.allowed_commands, "allowed_commands", out); !r) return r;
  if (auto r = emit_grant_map(table.denied_commands, "denied_commands", out); !r) return r;
  // Written only when true; otherwise the generated table keeps the member's default.
  if (table.app_commands_governed) out << "    grants.app_commands_governed = true;\n";
  out << "  }\n\n";
  return {};
}

}  // namespace

// Returns a run of statements for the body of a generated function, not a complete unit. An error
// from resolving the folder or from either emitter is passed on in place of the text.
shell::Result<std::string> emit_acl(const std::filesystem::path& capabilities_dir) {
  auto acl = shell::resolve_capability_folder(capabilities_dir);
  if (!acl) return acl.error();
  std::ostringstream out;
  if (auto r = emit_catalogue(acl->catalogue, out); !r) return r.error();
  if (auto r = emit_grants(acl->grants, out); !r) return r.error();
  // This has to be the last statement: it moves from both `catalogue` and `grants`, which the
  // earlier blocks declare and fill.
  out << "  shell::Authority authority(std::move(catalogue), std::move(grants));\n";
  return out.str();
}

}  // namespace contextgen
