// Admission per bridge request beside its floor: a bare look-up of the same
// key in the same ordered map. Keys cycle through the 92 granted ones (and
// near misses for the refused cases) so no single path stays hot.
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "shell/acl.hpp"
#include "shell/acl_resolve.hpp"
#include "shell/url.hpp"

namespace {

// Times Authority::admit and a plain find on the grant map behind it, both walking the same key
// lists. The fixture resolves the capabilities folder on first use; the wrappers touch it before
// their timed loops start, so that cost stays out of the figures. Key list and page origin
// together choose the path through admission: granted or unknown key, local or remote page.
struct Fixture {
  shell::Authority authority;
  std::vector<std::string> granted;   // the 92 keys
  std::vector<std::string> unknown;   // a near miss for each
  shell::PageOrigin local{true, {}};
  shell::PageOrigin remote{false, {}};
};

const Fixture& fixture() {
  static const Fixture f = [] {
    auto acl = shell::resolve_capability_folder(VANTO_SOURCE_DIR "/capabilities");
    if (!acl) throw std::runtime_error(acl.error().message);
    Fixture out{shell::Authority(std::move(acl->catalogue), std::move(acl->grants)), {}, {}};
    for (const auto& [key, grants] : out.authority.grants().allowed_commands) {
      out.granted.push_back(key);
      // The near miss shares its whole text with a granted key, so string comparisons run the full
      // key length before they differ: "plugin:a|b" becomes "plugin:a|b_". The prefix stays
      // intact, so such a key is not taken for an application command.
      out.unknown.push_back(key + "_");
    }
    out.local.url = *shell::parse_url("vanto://localhost/index.html");
    // Local or remote comes from the flag set in Fixture, not from this address; the address is
    // what remote grants' patterns are matched against.
    out.remote.url = *shell::parse_url("http://localhost:3001/");
    return out;
  }();
  return f;
}

void admit(benchmark::State& state, const std::vector<std::string>& keys, const shell::PageOrigin& origin) {
  const auto& authority = fixture().authority;
  std::size_t i = 0;
  for (auto _ : state) {
    const std::string& key = keys[i++ % keys.size()];
    // The request holds views and a reference only; the key and origin live in the static fixture
    // and outlast the call.
    auto admission = authority.admit({key, "main", "main", origin});
    benchmark::DoNotOptimize(admission);
  }
}

void map_find(benchmark::State& state, const std::vector<std::string>& keys) {
  const auto& map = fixture().authority.grants().allowed_commands;
  std::size_t i = 0;
  for (auto _ : state) {
    // A view suffices because the map's comparator is transparent, so no string is built inside
    // the timed loop.
    const std::string_view key = keys[i++ % keys.size()];
    auto it = map.find(key);
    benchmark::DoNotOptimize(it);
  }
}

void BM_AdmitGrantedLocalMain(benchmark::State& s) { admit(s, fixture().granted, fixture().local); }
void BM_MapFindGranted(benchmark::State& s) { map_find(s, fixture().granted); }
void BM_AdmitGrantedFromWebApp(benchmark::State& s) { admit(s, fixture().granted, fixture().remote); }
void BM_AdmitUnknownKey(benchmark::State& s) { admit(s, fixture().unknown, fixture().local); }
void BM_MapFindUnknown(benchmark::State& s) { map_find(s, fixture().unknown); }

BENCHMARK(BM_AdmitGrantedLocalMain);
BENCHMARK(BM_MapFindGranted);
BENCHMARK(BM_AdmitGrantedFromWebApp);
BENCHMARK(BM_AdmitUnknownKey);
BENCHMARK(BM_MapFindUnknown);

}  // namespace

BENCHMARK_MAIN();
