// One window definition of the settings as a generated `shell::WindowSpec`.
#pragma once

#include "settings.hpp"

namespace contextgen {

void emit_window(const std::filesystem::path& file, const std::string& where, const json& w, std::ostream& out);

// "#RRGGBB" or "#RRGGBBAA" as a `shell::Color`.
std::string color_expr(const Section& s, const std::string& key, const json& v);

}  // namespace contextgen
