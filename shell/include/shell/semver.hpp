// Semantic Versioning 2.0.0.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "shell/result.hpp"

namespace shell {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre;    // pre-release identifiers joined by ".", empty if none
  std::string build;  // build metadata joined by ".", empty if none

  [[nodiscard]] std::string to_string() const;
  bool operator==(const SemVer&) const = default;
};

Result<SemVer> parse_semver(std::string_view text);

}  // namespace shell
