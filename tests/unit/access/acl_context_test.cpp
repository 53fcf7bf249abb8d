// The access-control tables as the generated create_context builds them:
// the same catalogue and grant table the resolver makes from the folder
// the context was generated from, and an authority that decides with them.
#include <gtest/gtest.h>

#include "shell/acl_resolve.hpp"
#include "shell/context.hpp"

namespace {

// Builds the context from the generated code on the first call and keeps it for the whole run, so
// the references the tests take to its authority stay valid.
const shell::AppContext& context() {
  static const shell::AppContext ctx = create_context(kAppAssets);
  return ctx;
}

// The other side of the comparison: resolves the folder at run time and throws with the resolver's
// message if that fails.
const shell::ResolvedAcl& resolved() {
  static const shell::ResolvedAcl acl = [] {
    auto r = shell::resolve_capability_folder(VANTO_CAPABILITIES_DIR);
    if (!r) throw std::runtime_error(r.error().message);
    return std::move(r).value();
  }();
  return acl;
}

TEST(GeneratedAcl, TablesEqualTheResolvedOnes) {
  const shell::Authority& authority = context().authority;
  // Compared first because a failure here prints both counts, while the whole-table checks below
  // report only that the tables differ.
  EXPECT_EQ(authority.catalogue().size(), resolved().catalogue.size());
  EXPECT_TRUE(authority.catalogue() == resolved().catalogue);
  EXPECT_TRUE(authority.grants() == resolved().grants);
}

#ifdef VANTO_EXPECT_PROJECT_TABLES
// Built only when VANTO_EXPECT_PROJECT_TABLES is defined, since the fixed counts hold for the
// project's own capabilities and not for another folder.
TEST(GeneratedAcl, ProjectCountsAndAdmission) {
  const shell::Authority& authority = context().authority;
  std::size_t permissions = 0;
  for (const auto& [area, m] : authority.catalogue()) permissions += m.permissions.size();
  EXPECT_EQ(authority.catalogue().size(), 11u);
  EXPECT_EQ(permissions, 328u);
  ASSERT_EQ(authority.grants().allowed_commands.size(), 92u);
  // The map is ordered by key, so these two checks pin down both ends of its range.
  EXPECT_EQ(authority.grants().allowed_commands.begin()->first, "plugin:app|bundle_type");
  EXPECT_EQ(authority.grants().allowed_commands.rbegin()->first, "plugin:window|title");

  const shell::PageOrigin local{true, *shell::parse_url("vanto://localhost/index.html")};
  const shell::PageOrigin web_app{false, *shell::parse_url("http://localhost:3001/")};
  // Takes the keys from the table itself and changes one thing at a time: first the origin, then
  // the label, each of which must turn admission into refusal.
  for (const auto& [key, grants] : authority.grants().allowed_commands) {
    EXPECT_EQ(authority.admit({key, "main", "main", local}).verdict, shell::Verdict::admitted) << key;
    EXPECT_EQ(authority.admit({key, "main", "main", web_app}).verdict, shell::Verdict::refused) << key;
    EXPECT_EQ(authority.admit({key, "main2", "main2", local}).verdict, shell::Verdict::refused) << key;
  }
}
#else
TEST(GeneratedAcl, RemoteAndWebviewGrantsDecide) {
  const shell::Authority& authority = context().authority;
  const shell::PageOrigin app{false, *shell::parse_url("http://localhost:3001/app/chat")};
  const shell::PageOrigin sub{false, *shell::parse_url("https://eu.example.com/")};
  const shell::PageOrigin other{false, *shell::parse_url("http://localhost:3001/admin")};
  const shell::PageOrigin local{true, *shell::parse_url("vanto://localhost/index.html")};
  // Window "w" stays the same through the next four requests, so the webview label and the page
  // address decide. "panel-1" is admitted on /app/chat but refused on /admin, and webview "main"
  // is refused on the page that "panel-1" may use.
  EXPECT_EQ(authority.admit({"plugin:path|join", "w", "panel-1", app}).verdict, shell::Verdict::admitted);
  EXPECT_EQ(authority.admit({"plugin:path|join", "w", "panel-2", sub}).verdict, shell::Verdict::admitted);
  EXPECT_EQ(authority.admit({"plugin:path|join", "w", "panel-1", other}).verdict, shell::Verdict::refused);
  EXPECT_EQ(authority.admit({"plugin:path|join", "w", "main", app}).verdict, shell::Verdict::refused);
  EXPECT_EQ(authority.admit({"plugin:path|join", "main", "main", local}).verdict, shell::Verdict::admitted);
  // Denied for everyone by the web application's capability.
  EXPECT_EQ(authority.admit({"plugin:path|dirname", "main", "main", local}).verdict, shell::Verdict::refused);
  EXPECT_EQ(authority.grants().denied_commands.size(), 1u);
}
#endif

}  // namespace
