// The application's name and the web application's address, as both
// backends read them from the settings.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "start/app_identity.hpp"

namespace {

TEST(AppIdentity, TheNameAndTheWebApplicationsAddressComeFromOnePlace) {
  struct Case {
    std::optional<std::string> product_name;
    const char* identifier;
    const char* name;
  };
  const Case cases[] = {
      {"VANTO AI", "ai.vanto.desktop", "VANTO AI"},
      {std::nullopt, "ai.vanto.desktop", "ai.vanto.desktop"},
      {"", "ai.vanto.desktop", ""},  // an empty name is the settings' choice, not a missing one
  };
  for (const Case& c : cases) {
    shell::AppConfig config;
    config.product_name = c.product_name;
    config.identifier = c.identifier;
    EXPECT_EQ(shell::app_name(config), c.name) << c.identifier;
  }
  shell::AppConfig config;
  EXPECT_FALSE(shell::web_app_address(config));
  config.build.dev_url = *shell::parse_url("http://localhost:3001/");
  ASSERT_TRUE(shell::web_app_address(config));
  EXPECT_EQ(shell::web_app_address(config)->origin(), "http://localhost:3001");
}

}  // namespace
