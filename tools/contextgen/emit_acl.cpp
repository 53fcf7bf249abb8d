// Placeholder until the capability resolver lands: empty tables.
#include "emit_acl.hpp"

namespace contextgen {

shell::Result<std::string> emit_acl(const std::filesystem::path& /*capabilities_dir*/) {
  return std::string(
      "  shell::Catalogue catalogue;\n"
      "  shell::GrantTable grants;\n"
      "  shell::Authority authority(std::move(catalogue), std::move(grants));\n");
}

}  // namespace contextgen
