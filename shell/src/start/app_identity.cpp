/*
 * Reads identity from AppConfig; web_app_address returns a reference into it, so config must
 * outlive that.
 */
#include "start/app_identity.hpp"

namespace shell {

std::string app_name(const AppConfig& config) { return config.product_name.value_or(config.identifier); }

const std::optional<Url>& web_app_address(const AppConfig& config) { return config.build.dev_url; }

}  // namespace shell
