// A JSON value as the text the shell sends to a page. Texts from the system
// (folder names, window titles) need not be UTF-8: bad bytes become U+FFFD
// instead of an exception.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace shell {

inline std::string json_text(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace shell
