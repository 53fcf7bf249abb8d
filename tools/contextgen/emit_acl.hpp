// Access-control tables in the generated context.
#pragma once

#include <filesystem>
#include <string>

#include "shell/result.hpp"

namespace contextgen {

// Reads and resolves the capabilities folder and returns the statements that
// build `shell::Catalogue catalogue`, `shell::GrantTable grants` and, from
// both, `shell::Authority authority` inside create_context.
shell::Result<std::string> emit_acl(const std::filesystem::path& capabilities_dir);

}  // namespace contextgen
