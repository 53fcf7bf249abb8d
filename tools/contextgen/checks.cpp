/*
 * Two build-time checks on the parsed settings. One turns the version text into a semantic
 * version. The other scans the loader page for quoted texts assigned to names ending in "_URL" and
 * compares their origins with that of build.dev_url. Both report a failure through input_error and
 * rely on it not returning.
 */
#include "checks.hpp"

#include <optional>
#include <string>

#include "input.hpp"
#include "shell/url.hpp"

namespace fs = std::filesystem;
using nlohmann::json;

namespace contextgen {
namespace {

// The text of `name = "..."` (or '...') that starts at `at`, the name's end.
std::optional<std::string> assigned_text(const std::string& text, std::size_t at) {
  // With `at` just past the name in `VANTO_URL = "x"`, this finds the equals sign, then the quote.
  // In a comparison such as `VANTO_URL == "x"` the second equals sign stands where the quote must
  // be, so nothing is returned.
  std::size_t eq = text.find_first_not_of(" \t", at);
  if (eq == std::string::npos || text[eq] != '=') return std::nullopt;  // not an assignment
  std::size_t quote = text.find_first_not_of(" \t", eq + 1);
  if (quote == std::string::npos || (text[quote] != '"' && text[quote] != '\'')) return std::nullopt;  // not of a text
  std::size_t end = text.find(text[quote], quote + 1);
  if (end == std::string::npos) return std::nullopt;
  return text.substr(quote + 1, end - quote - 1);
}

}  // namespace

shell::SemVer check_version(const fs::path& config, const json& root) {
  // A missing or non-text version becomes an empty text and is left to the parser to judge.
  std::string version = root.contains("version") && root["version"].is_string() ? root["version"].get<std::string>()
                                                                                 : std::string();
  // Checked here once; the context parses the same text again as it is built.
  shell::Result<shell::SemVer> semver = shell::parse_semver(version);
  if (!semver.ok()) input_error(config, "version", "not a semantic version: " + semver.error().message);
  return *semver;
}

void check_web_app_address(const fs::path& config, const json& root, const fs::path& frontend) {
  const json* build = root.contains("build") ? &root["build"] : nullptr;
  if (build == nullptr || !build->is_object() || !build->contains("dev_url") || !(*build)["dev_url"].is_string()) return;
  shell::Result<shell::Url> web_app = shell::parse_url((*build)["dev_url"].get<std::string>());
  if (!web_app.ok()) return;
  const fs::path page = frontend / "index.html";
  const std::string text = read_file(page);
  // A longer name such as `A_URLS` is skipped, since an S follows the match instead of an equals
  // sign.
  for (std::size_t at = text.find("_URL"); at != std::string::npos; at = text.find("_URL", at + 1)) {
    std::optional<std::string> address = assigned_text(text, at + 4);
    if (!address) continue;
    shell::Result<shell::Url> url = shell::parse_url(*address);
    // Only origins are compared, so paths may differ; an address that does not parse counts as a
    // mismatch.
    if (!url.ok() || url->origin() != web_app->origin()) {
      input_error(page, "", "the web application's address \"" + *address + "\" is not at " + web_app->origin() +
                                ", the origin of build.dev_url in " + config.filename().string());
    }
  }
}

}  // namespace contextgen
