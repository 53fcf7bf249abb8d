// Any page can send any key from any window: admission over the
// application's real table with fuzzed keys, labels and origins, embedded
// NULs and inputs up to a megabyte. Invariants:
//  - only the granted keys are ever admitted, and only for a local page in
//    the window "main" (no webview pattern is granted);
//  - nothing is admitted for a remote page, and nothing from a remote page
//    goes to the application's command handler;
//  - every granted key from a local page in "main" is admitted;
//  - a key without "plugin:" from a local page is an application command.
// Label and URL patterns compiled from fuzzed text are matched too: a
// pattern without wildcards matches only its own text.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "shell/acl.hpp"
#include "shell/acl_resolve.hpp"
#include "shell/url.hpp"

namespace {

const shell::Authority* authority = nullptr;
std::vector<std::string> granted;  // the 92 keys, for picking near misses
std::set<std::string, std::less<>> granted_set;

[[noreturn]] void violated(const char* what, const std::string& key, const std::string& window) {
  std::fprintf(stderr, "invariant violated: %s (key of %zu bytes \"%.200s\", window \"%.200s\")\n", what, key.size(),
               key.c_str(), window.c_str());
  std::abort();
}

// Now and then up to a megabyte: the fuzzed text repeated, so huge inputs
// come cheap.
std::string maybe_huge(FuzzedDataProvider& in, std::string text) {
  if (in.ConsumeIntegralInRange(0, 15) != 0 || text.empty()) return text;
  const std::size_t target = in.ConsumeIntegralInRange<std::size_t>(1 << 10, 1 << 20);
  std::string out;
  out.reserve(target + text.size());
  while (out.size() < target) out += text;
  return out;
}

std::string pick_key(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0:
      return granted[in.ConsumeIntegralInRange<std::size_t>(0, granted.size() - 1)];
    case 1: {  // a granted key, changed a little
      std::string key = granted[in.ConsumeIntegralInRange<std::size_t>(0, granted.size() - 1)];
      const std::size_t at = in.ConsumeIntegralInRange<std::size_t>(0, key.size());
      const std::string piece = in.ConsumeRandomLengthString(8);
      switch (in.ConsumeIntegralInRange(0, 2)) {
        case 0: key.insert(at, piece); break;
        case 1: key.erase(at, piece.size() + 1); break;
        default: if (at < key.size()) key[at] = static_cast<char>(key[at] ^ in.ConsumeIntegralInRange(1, 255));
      }
      return key;
    }
    case 2:
      return "plugin:" + maybe_huge(in, in.ConsumeRandomLengthString(64));
    default:
      return maybe_huge(in, in.ConsumeRandomLengthString(64));
  }
}

std::string pick_label(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 2)) {
    case 0: return "main";
    case 1: return "main" + in.ConsumeRandomLengthString(4);
    default: return maybe_huge(in, in.ConsumeRandomLengthString(32));
  }
}

shell::Url pick_url(FuzzedDataProvider& in) {
  if (in.ConsumeBool()) {
    if (auto parsed = shell::parse_url(in.ConsumeRandomLengthString(128))) return std::move(parsed).value();
  }
  shell::Url url;
  url.scheme = in.ConsumeBool() ? "http" : in.ConsumeRandomLengthString(8);
  if (in.ConsumeBool()) url.host = in.ConsumeBool() ? "localhost" : maybe_huge(in, in.ConsumeRandomLengthString(32));
  if (in.ConsumeBool()) url.port = in.ConsumeIntegral<std::uint16_t>();
  url.path = maybe_huge(in, in.ConsumeRandomLengthString(32));
  return url;
}

void check_admission(FuzzedDataProvider& in) {
  const std::string key = pick_key(in);
  const std::string window = pick_label(in);
  const std::string webview = pick_label(in);
  const bool local = in.ConsumeBool();
  const shell::PageOrigin origin{local, pick_url(in)};

  const shell::Admission a = authority->admit({key, window, webview, origin});
  const bool is_granted = granted_set.contains(key);
  const bool area_command = key.starts_with("plugin:");
  switch (a.verdict) {
    case shell::Verdict::admitted:
      if (!is_granted) violated("admitted a key outside the table", key, window);
      if (!local) violated("admitted a remote page", key, window);
      if (window != "main") violated("admitted another window", key, window);
      if (a.grants.size() != 1) violated("admitted with other than the key's one grant", key, window);
      break;
    case shell::Verdict::app_command:
      if (!local || area_command) violated("handed a request to the application's handler", key, window);
      if (!a.grants.empty()) violated("grants with an application command", key, window);
      break;
    case shell::Verdict::refused:
      if (local && window == "main" && is_granted) violated("refused a granted key", key, window);
      if (local && !area_command) violated("refused an application command of a local page", key, window);
      if (!a.grants.empty()) violated("grants with a refusal", key, window);
      break;
  }
  const std::string refusal = shell::refusal_text(key);
  if (refusal.size() != key.size() + 27 || refusal.compare(8, key.size(), key) != 0) {
    violated("refusal text does not carry the key", key, window);
  }
}

void check_patterns(FuzzedDataProvider& in) {
  const std::string text = in.ConsumeRandomLengthString(48);
  const std::string label = maybe_huge(in, in.ConsumeRandomLengthString(64));
  if (auto pattern = shell::LabelPattern::compile(text)) {
    const bool matches = pattern->matches(label);
    if (text.find_first_of("*?\\") == std::string::npos && matches != (label == text)) {
      violated("a plain label pattern matched another label", text, label);
    }
    if (!pattern->matches(text) && text.find_first_of("?\\") == std::string::npos) {
      violated("a pattern of stars and literals did not match its own text", text, label);
    }
  }
  if (auto pattern = shell::UrlPattern::compile(text)) (void)pattern->matches(pick_url(in));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  auto acl = shell::resolve_capability_folder(VANTO_SOURCE_DIR "/capabilities");
  if (!acl) {
    std::fprintf(stderr, "cannot resolve the capabilities: %s\n", acl.error().message.c_str());
    std::abort();
  }
  for (const auto& [key, grants] : acl->grants.allowed_commands) granted.push_back(key);
  if (granted.size() != 92) {
    std::fprintf(stderr, "expected 92 granted keys, have %zu\n", granted.size());
    std::abort();
  }
  granted_set.insert(granted.begin(), granted.end());
  authority = new shell::Authority(std::move(acl->catalogue), std::move(acl->grants));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  if (in.ConsumeBool()) {
    check_admission(in);
  } else {
    check_patterns(in);
  }
  return 0;
}
