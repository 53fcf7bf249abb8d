// The settings file (config/app.json) as the generated configuration's
// assignments, checked member by member.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

namespace contextgen {

// The identity section: texts the generated identity and the Windows
// resources take, not part of the configuration itself.
struct Identity {
  std::string authors, description, package_name, company;
};

// Writes `config.<member> = <expr>;` for every setting of `root`; fails the
// build (InputError) on an unknown member or a wrong type.
Identity emit_config(const std::filesystem::path& file, const nlohmann::json& root, std::ostream& out);

}  // namespace contextgen
