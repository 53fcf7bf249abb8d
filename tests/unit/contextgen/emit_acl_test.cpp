// The generator's access-control statements: the project's tables as
// straight-line code, in the order they are built.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "emit_acl.hpp"

namespace {

TEST(EmitAcl, ProjectTablesAreWrittenStraightLine) {
  auto code = contextgen::emit_acl(VANTO_SOURCE_DIR "/capabilities");
  ASSERT_TRUE(code.ok()) << code.error().message;
  const std::string& text = *code;
  const auto count = [&text](std::string_view needle) {
    std::size_t n = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("shell::Catalogue catalogue;"), 1u);
  EXPECT_EQ(count("shell::GrantTable grants;"), 1u);
  EXPECT_EQ(count("area(\""), 11u);
  EXPECT_EQ(count("      allow(m, "), 164u);
  EXPECT_EQ(count("      deny(m, "), 164u);
  // Each grant compiles its window pattern "main" as it is made, checked
  // with the grant's own line as the failure's position.
  EXPECT_EQ(count("    local(grants.allowed_commands, \"plugin:"), 92u);
  EXPECT_EQ(count("\"main\",\n          \"window label pattern \\\"main\\\" of the grant of plugin:"), 92u);
  EXPECT_EQ(count("shell::SourcePosition::current());"), 92u);
  EXPECT_EQ(count("shell::expect(shell::LabelPattern::compile(window), message, where)"), 1u);
  EXPECT_EQ(count("for ("), 0u);
  EXPECT_EQ(count("while ("), 0u);
  // Catalogue first, then grants, then the authority made of both.
  const auto catalogue_at = text.find("shell::Catalogue catalogue;");
  const auto grants_at = text.find("shell::GrantTable grants;");
  const auto authority_at = text.find("shell::Authority authority(std::move(catalogue), std::move(grants));");
  ASSERT_NE(authority_at, std::string::npos);
  EXPECT_LT(catalogue_at, grants_at);
  EXPECT_LT(grants_at, authority_at);
}

}  // namespace
