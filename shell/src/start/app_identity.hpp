// How the client names itself and where its web application lives, read
// from the settings in one place, so that the windows, the questions, the
// offline page and the bridge all say the same.
#pragma once

#include <optional>
#include <string>

#include "shell/config.hpp"

namespace shell {

// The name the client shows the user and answers pages with: the product
// name, else the application identifier.
std::string app_name(const AppConfig& config);

// The web application's address (build.dev_url); nothing when the settings
// name none, and then no page counts as the web application.
const std::optional<Url>& web_app_address(const AppConfig& config);

}  // namespace shell
