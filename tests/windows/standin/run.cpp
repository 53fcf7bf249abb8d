/*
 * Loads the scenario and answers lookups in it, so that absent keys mean no steps and success.
 */
#include "run.hpp"

#include <algorithm>
#include <cstdio>
#include <string>

#include "log.hpp"

namespace standin {

void Run::load() {
  FILE* f = _wfopen((own_folder() + L"\\scenario.json").c_str(), L"rb");
  if (f == nullptr) {
    log_event("scenario", {{"error", "no scenario.json beside the DLL"}});
    return;
  }
  std::string text;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
  std::fclose(f);
  // The false turns exceptions off: broken text gives a discarded value, which is replaced below
  // so that later lookups work on an object.
  scenario = json::parse(text, nullptr, false);
  if (scenario.is_discarded()) {
    log_event("scenario", {{"error", "scenario.json does not parse"}});
    scenario = json::object();
  }
}

const json& Run::steps() const {
  static const json none = json::array();
  auto it = scenario.find("steps");
  return it == scenario.end() ? none : *it;
}

HRESULT hresult_of(const json& v) {
  // Read as long long because 2147500037 (0x80004005) exceeds a signed 32-bit value; the cast
  // makes it the negative HRESULT.
  if (v.is_number_integer()) return static_cast<HRESULT>(v.get<long long>());
  if (v.is_string()) return static_cast<HRESULT>(std::stoul(v.get<std::string>(), nullptr, 0));
  return S_OK;
}

HRESULT Run::nth_result(const char* key, int n) const {
  auto it = scenario.find(key);
  if (it == scenario.end()) return S_OK;
  if (!it->is_array()) return hresult_of(*it);
  if (it->empty()) return S_OK;
  // With two entries, n of 0, 1 and 5 pick entries 0, 1 and 1. A single value outside a list
  // serves every n.
  return hresult_of((*it)[std::min<std::size_t>(static_cast<std::size_t>(n), it->size() - 1)]);
}

HRESULT Run::failure_of(const char* call) const {
  auto fail = scenario.find("fail");
  if (fail == scenario.end() || !fail->is_object() || !fail->contains(call)) return S_OK;
  return hresult_of((*fail)[call]);
}

}  // namespace standin
