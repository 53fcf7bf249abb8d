// Build-time resolution: the catalogue and grant table made from the
// project's capabilities folder, the resolver's rules on small in-memory
// inputs, and the failures for each kind of bad folder (which the generator
// reports as they are).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "acl_expected.hpp"
#include "emit_acl.hpp"
#include "shell/acl.hpp"
#include "shell/acl_resolve.hpp"

namespace {

// The folder is resolved on the first call and the result is shared by the tests that ask for it.
// A failure is turned into an exception, so the test that called fails with the resolver's own
// message. A static whose initialiser throws stays uninitialised, so the next caller tries again.
const shell::ResolvedAcl& project_acl() {
  static const shell::ResolvedAcl acl = [] {
    auto resolved = shell::resolve_capability_folder(VANTO_SOURCE_DIR "/capabilities");
    if (!resolved) throw std::runtime_error(resolved.error().message);
    return std::move(resolved).value();
  }();
  return acl;
}

// Gives the path of one case folder. The name "." gives the folder that holds the cases, which
// MissingFoldersFail uses.
std::filesystem::path fixture(const std::string& name) {
  return std::filesystem::path(VANTO_SOURCE_DIR) / "tests/fixtures/acl" / name;
}

// Collects the keys in the map's own iteration order without sorting them, so comparing the result
// with a list checks the order as well as the contents.
template <typename Map>
std::vector<std::string> keys_of(const Map& map) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : map) keys.push_back(key);
  return keys;
}

// ------------------------------------------------------------ the project's catalogue

TEST(ProjectCatalogue, ElevenAreasInByteOrder) {
  // A string sorts before the longer strings it begins, so "core" comes ahead of "core:app", and
  // "log" comes last because 'l' is above 'c'.
  EXPECT_EQ(keys_of(project_acl().catalogue),
            (std::vector<std::string>{"core", "core:app", "core:event", "core:image", "core:menu", "core:path",
                                      "core:resources", "core:tray", "core:webview", "core:window", "log"}));
}

// Walks the expected areas and builds from their command names what the catalogue must hold: the
// ids, the two definitions per command and the default set.
TEST(ProjectCatalogue, EachAreaHoldsAnAllowAndADenyPermissionPerCommand) {
  const auto& catalogue = project_acl().catalogue;
  std::size_t commands = 0;
  std::size_t permissions = 0;
  for (const auto& area : acl_expected::areas()) {
    SCOPED_TRACE(area.key);
    const auto it = catalogue.find(area.key);
    // Must stop the test here, since the iterator is dereferenced on the next line.
    ASSERT_NE(it, catalogue.end());
    const shell::PermissionManifest& m = it->second;

    // The commands in the default set and the others together make up the area's whole command
    // list.
    std::vector<std::string> all = area.in_default;
    all.insert(all.end(), area.others.begin(), area.others.end());
    std::vector<std::string> expected_ids;
    for (const std::string& c : all) {
      std::string dashed = c;
      // Only the permission id is written with dashes. A command inner_size gives allow-inner-size
      // and deny-inner-size, while the definitions still list it as inner_size, which is why c and
      // dashed are kept apart.
      std::ranges::replace(dashed, '_', '-');
      expected_ids.push_back("allow-" + dashed);
      expected_ids.push_back("deny-" + dashed);

      // at() throws when the id is absent, which ends the test as a failure instead of comparing
      // against an empty definition.
      const auto& allow = m.permissions.at("allow-" + dashed);
      EXPECT_EQ(allow.identifier, "allow-" + dashed);
      EXPECT_EQ(allow.commands_allow, std::vector<std::string>{c});
      EXPECT_TRUE(allow.commands_deny.empty());
      const auto& deny = m.permissions.at("deny-" + dashed);
      EXPECT_EQ(deny.identifier, "deny-" + dashed);
      EXPECT_TRUE(deny.commands_allow.empty());
      EXPECT_EQ(deny.commands_deny, std::vector<std::string>{c});
    }
    // The ids were added in allow/deny pairs, command by command, and have to be sorted before
    // they can equal the map's keys.
    std::ranges::sort(expected_ids);
    EXPECT_EQ(keys_of(m.permissions), expected_ids);  // byte order: every allow- before every deny-

    // This list is not sorted. The default set must name its permissions in the same order as
    // in_default does.
    std::vector<std::string> expected_default;
    for (const std::string& c : area.in_default) {
      std::string dashed = c;
      std::ranges::replace(dashed, '_', '-');
      expected_default.push_back("allow-" + dashed);
    }
    ASSERT_TRUE(m.default_set.has_value());
    EXPECT_EQ(m.default_set->permissions, expected_default);
    commands += all.size();
    permissions += m.permissions.size();
  }
  // Two permissions per command: 164 commands give 2 * 164 = 328. A command added to or removed
  // from the project changes both totals.
  EXPECT_EQ(commands, 164u);
  EXPECT_EQ(permissions, 328u);
}

// The area "core" has no permissions of its own, just a default set that refers to others. The
// loop then checks what holds for every area, including those with commands.
TEST(ProjectCatalogue, CoreAndTheCommonShapeOfEveryArea) {
  const auto& catalogue = project_acl().catalogue;
  const auto& core = catalogue.at("core");
  EXPECT_TRUE(core.permissions.empty());
  ASSERT_TRUE(core.default_set.has_value());
  EXPECT_EQ(core.default_set->permissions, acl_expected::core_default());

  // The sum runs over the whole catalogue here, not over the expected areas, so permissions in an
  // area that the expected list lacks would push it above 328.
  std::size_t permissions = 0;
  for (const auto& [key, m] : catalogue) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(m.default_set.has_value());
    EXPECT_EQ(m.default_set->identifier, "default");
    EXPECT_EQ(m.default_set->description, "");
    EXPECT_TRUE(m.permission_sets.empty());
    EXPECT_FALSE(m.global_scope_schema.has_value());
    // The map key and the identifier inside the definition must agree. None of the optional fields
    // may be set, so one filled in is enough to fail the check.
    for (const auto& [id, p] : m.permissions) {
      EXPECT_EQ(p.identifier, id);
      EXPECT_FALSE(p.description || p.scope_allow || p.scope_deny || p.platforms || p.version) << id;
    }
    permissions += m.permissions.size();
  }
  EXPECT_EQ(permissions, 328u);
}

// ------------------------------------------------------------ the project's grant table

TEST(ProjectGrants, NinetyTwoKeysOneLocalGrantForMainEach) {
  // The expected keys are sorted to match the order of the map, so the comparison finds extra keys
  // as well as absent ones.
  const auto& grants = project_acl().grants;
  std::vector<std::string> expected = acl_expected::granted_keys();
  std::ranges::sort(expected);
  EXPECT_EQ(keys_of(grants.allowed_commands), expected);
  // An assertion, because begin() and rbegin() are dereferenced next and that is undefined on an
  // empty map.
  ASSERT_EQ(grants.allowed_commands.size(), 92u);
  EXPECT_EQ(grants.allowed_commands.begin()->first, "plugin:app|bundle_type");
  EXPECT_EQ(grants.allowed_commands.rbegin()->first, "plugin:window|title");
  // Each key carries exactly one grant, which covers local pages in the window "main". With one
  // grant per key and that one local, no remote page is granted a command by this table.
  for (const auto& [key, list] : grants.allowed_commands) {
    ASSERT_EQ(list.size(), 1u) << key;
    const shell::CommandGrant& g = list.front();
    EXPECT_TRUE(std::holds_alternative<shell::LocalOrigin>(g.origin)) << key;
    ASSERT_EQ(g.windows.size(), 1u) << key;
    EXPECT_EQ(g.windows.front().text(), "main") << key;
    // The grant selects by window label alone: it has no webview patterns and no scope.
    EXPECT_TRUE(g.webviews.empty()) << key;
    EXPECT_FALSE(g.scope_id.has_value()) << key;
  }
  EXPECT_TRUE(grants.denied_commands.empty());
  EXPECT_TRUE(grants.command_scopes.empty());
  EXPECT_TRUE(grants.global_scopes.empty());
  EXPECT_FALSE(grants.app_commands_governed);
}

// ------------------------------------------------------------ resolution rules

shell::Catalogue small_catalogue() {
  // Two areas. "core:path" has the commands join and dirname with an allow and a deny permission
  // each. "core" has only a default set, so core:default leads to core:path:default and from there
  // to allow-join.
  shell::Catalogue catalogue;
  auto& path = catalogue["core:path"];
  for (const char* c : {"join", "dirname"}) {
    shell::PermissionDef allow;
    allow.identifier = shell::allow_permission_id(c);
    allow.commands_allow = {c};
    path.permissions.emplace(allow.identifier, allow);
    shell::PermissionDef deny;
    deny.identifier = shell::deny_permission_id(c);
    deny.commands_deny = {c};
    path.permissions.emplace(deny.identifier, deny);
  }
  // References without an area, such as "allow-join" and "default", are looked up in the set's own
  // area. The default set of "core" has to write core:path:default in full to reach another area.
  path.default_set = shell::PermissionSetDef{"default", "", {"allow-join"}};
  path.permission_sets["all"] = shell::PermissionSetDef{"all", "", {"default", "allow-dirname"}};
  catalogue["core"].default_set = shell::PermissionSetDef{"default", "", {"core:path:default"}};
  return catalogue;
}

// A capability for the window "main" holding the given permissions. The field local keeps its
// default, and OneGrantPerOriginAndPerCapability shows that this yields a grant with a local
// origin.
shell::Capability capability(std::vector<std::string> permissions) {
  shell::Capability cap;
  cap.identifier = "cap";
  cap.windows = {"main"};
  cap.permissions = std::move(permissions);
  cap.source = "cap.json";
  return cap;
}

// Ids turn each underscore into a dash. Keys drop the "core:" prefix of the area, so core:window
// and title give plugin:window|title, while "log" has no prefix to drop.
TEST(Resolve, NamesAndKeys) {
  EXPECT_EQ(shell::allow_permission_id("set_as_help_menu_for_nsapp"), "allow-set-as-help-menu-for-nsapp");
  EXPECT_EQ(shell::deny_permission_id("is_always_on_top"), "deny-is-always-on-top");
  EXPECT_EQ(shell::command_key("core:window", "title"), "plugin:window|title");
  EXPECT_EQ(shell::command_key("log", "log"), "plugin:log|log");
}

TEST(Resolve, SetsAreFollowedAndACommandReachedTwiceIsGrantedOnce) {
  const auto catalogue = small_catalogue();
  // join is reached three ways: through core:default and core:path:default, through core:path:all
  // and its "default", and by direct reference. dirname is reached only through core:path:all.
  // Each must end up with a single entry, and join's list with a single grant.
  const std::vector caps = {capability({"core:default", "core:path:all", "core:path:allow-join"})};
  auto table = shell::resolve(catalogue, caps);
  ASSERT_TRUE(table.ok()) << table.error().message;
  EXPECT_EQ(keys_of(table->allowed_commands), (std::vector<std::string>{"plugin:path|dirname", "plugin:path|join"}));
  EXPECT_EQ(table->allowed_commands.at("plugin:path|join").size(), 1u);
}

TEST(Resolve, DenyingPermissionsFillTheDeniedMap) {
  const auto catalogue = small_catalogue();
  // A deny permission on its own adds its command to denied_commands and puts nothing in
  // allowed_commands.
  const std::vector caps = {capability({"core:path:deny-dirname"})};
  auto table = shell::resolve(catalogue, caps);
  ASSERT_TRUE(table.ok()) << table.error().message;
  EXPECT_TRUE(table->allowed_commands.empty());
  EXPECT_EQ(keys_of(table->denied_commands), std::vector<std::string>{"plugin:path|dirname"});
}

TEST(Resolve, OneGrantPerOriginAndPerCapability) {
  const auto catalogue = small_catalogue();
  // This capability turns local pages off and names two remote patterns, so it yields two grants
  // for join. The first capability adds one local grant through core:default, which makes three.
  auto web = capability({"core:path:allow-join"});
  web.identifier = "web";
  web.local = false;
  web.windows = {};
  web.webviews = {"panel-*"};
  web.remote = {"https://*.example.com", "http://localhost:3001/*"};
  const std::vector caps = {capability({"core:default"}), web};
  auto table = shell::resolve(catalogue, caps);
  ASSERT_TRUE(table.ok()) << table.error().message;
  const auto& grants = table->allowed_commands.at("plugin:path|join");
  ASSERT_EQ(grants.size(), 3u);
  // The indexes rely on the order of the result: capabilities in the order given and, within one,
  // the remote patterns in the order listed.
  EXPECT_TRUE(std::holds_alternative<shell::LocalOrigin>(grants[0].origin));
  EXPECT_EQ(std::get<shell::RemoteOrigin>(grants[1].origin).pattern.text(), "https://*.example.com");
  EXPECT_EQ(std::get<shell::RemoteOrigin>(grants[2].origin).pattern.text(), "http://localhost:3001/*");
  // A grant carries the label patterns of its own capability, so the "main" of the first one does
  // not appear here.
  EXPECT_TRUE(grants[2].windows.empty());
  ASSERT_EQ(grants[2].webviews.size(), 1u);
  EXPECT_EQ(grants[2].webviews[0].text(), "panel-*");
}

TEST(Resolve, AnUngrantedBrokenSetStillFails) {
  auto catalogue = small_catalogue();
  // The capability below never refers to this set. Resolution must fail all the same, which shows
  // that sets are checked even when nothing grants them.
  catalogue["core:path"].permission_sets["broken"] = shell::PermissionSetDef{"broken", "", {"allow-nothing"}};
  const std::vector caps = {capability({"core:path:allow-join"})};
  // The third argument maps an area to the file that defines it, and the error message opens with
  // that file name.
  auto table = shell::resolve(catalogue, caps, {{"core:path", "path.json"}});
  ASSERT_FALSE(table.ok());
  EXPECT_NE(table.error().message.find("path.json: unknown permission or set \"allow-nothing\""), std::string::npos)
      << table.error().message;
}

// ------------------------------------------------------------ bad folders

struct BadFolder {
  // The case folder under the fixtures, also used as the trace text when a check fails.
  const char* name;
  const char* file;     // the file the message must name
  const char* problem;  // and what it must say about it
};

TEST(Resolve, EachKindOfBadFolderFailsNamingFileAndFault) {
  // The file named is the one that holds the fault: cap.json for a bad reference in a capability,
  // path.json or core.json for one in a set. A cycle is printed as the full path back to its first
  // set. In the window label case the literal's doubled backslash means that the message must
  // contain the four characters \x5c.
  const std::vector<BadFolder> cases = {
      {"unknown-area", "cap.json", "unknown area \"core:paths\""},
      {"unknown-set", "cap.json", "unknown permission or set \"everything\" of area \"core:path\""},
      {"unknown-permission", "path.json", "unknown permission or set \"allow-split\""},
      {"reference-cycle", "core.json", "reference cycle: core:default -> core:path:default -> core:default"},
      {"bad-window-label", "cap.json", "field \"windows\": label pattern \"main\\x5c\" ends in a lone backslash"},
      {"empty-webview-label", "cap.json", "field \"webviews\": label pattern is empty"},
      {"bad-remote-url", "cap.json", "remote URL pattern \"ftp://files.example.com/\" cannot be matched"},
      {"remote-url-wildcard", "cap.json", "\"https://app.*.example.com/\" cannot be matched"},
      {"malformed-json", "cap.json", "malformed JSON"},
      {"unknown-field", "cap.json", "unknown field \"window\""},
      {"bad-command-name", "path.json", "malformed command name \"Dir name\""},
      {"duplicate-area", "path.json", "area \"core:path\" is already defined"},
      {"no-origin", "cap.json", "grants to no origin"},
      {"unqualified-permission", "cap.json", "permission \"default\" must be <area>:<identifier>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto acl = shell::resolve_capability_folder(fixture(c.name));
    // An assertion leaves the whole test, so once a folder resolves that should not, the remaining
    // cases are not run.
    ASSERT_FALSE(acl.ok());
    const std::string& message = acl.error().message;
    // The slash in front and the colon behind make the match cover the whole file name, so a
    // longer name that merely ends in cap.json does not count.
    EXPECT_NE(message.find(std::string("/") + c.file + ": "), std::string::npos) << message;
    EXPECT_NE(message.find(c.problem), std::string::npos) << message;

    // The generator fails the build with the same message.
    auto emitted = contextgen::emit_acl(fixture(c.name));
    ASSERT_FALSE(emitted.ok());
    EXPECT_EQ(emitted.error().message, message);
  }
}

TEST(Resolve, MissingFoldersFail) {
  // A path that does not exist and a folder without a catalogue give different messages: the first
  // says that it is not a folder, the second names the permissions folder it lacks.
  auto none = shell::resolve_capability_folder(fixture("no-such-folder"));
  ASSERT_FALSE(none.ok());
  EXPECT_NE(none.error().message.find("not a folder"), std::string::npos);
  auto no_catalogue = shell::resolve_capability_folder(fixture("."));  // holds case folders, no permissions/
  ASSERT_FALSE(no_catalogue.ok());
  EXPECT_NE(no_catalogue.error().message.find("permissions: missing"), std::string::npos)
      << no_catalogue.error().message;
}

}  // namespace
