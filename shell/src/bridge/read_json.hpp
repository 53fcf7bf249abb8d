// Reading a page's request as JSON within the bridge's limits, so that what
// a page sends costs the client no more than its length. (The envelope a
// transport wraps a request in is read by read_envelope, with limits of its
// own.)
#pragma once

#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/result.hpp"

namespace shell::bridge {

// `text` as JSON when it is at most `max_bytes` long and no container in it
// opens kMaxDepth or more containers deep. The depth is checked first, by a
// reading that builds nothing and stops at the first container too deep;
// only a text within both limits is built, with `filter` (the parser's
// callback) leaving out what the caller does not read. The errors are
// "message too large", "nested too deeply" and "not JSON".
Result<nlohmann::json> read_json(std::string_view text, std::size_t max_bytes,
                                 const nlohmann::json::parser_callback_t& filter = nullptr);

}  // namespace shell::bridge
