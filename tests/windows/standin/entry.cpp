// The runtime's exports: the entry point the loader calls (or a program
// bypassing it), which makes the environment.
#include <utility>

#include "queue.hpp"
#include "webview.hpp"

namespace standin {
namespace {

// The one run of this process, from the first environment the host asks for.
Run& the_run() {
  static Run run;
  return run;
}

// The options object, asked as a runtime asks it.
void read_options(IUnknown* options, json& details) {
  ICoreWebView2EnvironmentOptions* o = nullptr;
  HRESULT hr = options->QueryInterface(IID_ICoreWebView2EnvironmentOptions, reinterpret_cast<void**>(&o));
  details["options_query"] = hex(hr);
  if (FAILED(hr) || !o) return;
  using Getter = decltype(o->lpVtbl->get_Language);
  const std::pair<const char*, Getter> texts[] = {
      {"additional_browser_arguments", o->lpVtbl->get_AdditionalBrowserArguments},
      {"target_compatible_browser_version", o->lpVtbl->get_TargetCompatibleBrowserVersion},
      {"language", o->lpVtbl->get_Language}};
  for (const auto& [key, get] : texts) {
    LPWSTR text = nullptr;
    if (SUCCEEDED(get(o, &text))) {
      details[key] = text ? json(utf8(text)) : json();
      CoTaskMemFree(text);
    }
  }
  o->lpVtbl->Release(o);
}

}  // namespace
}  // namespace standin

using namespace standin;

// The runtime's entry point, as the loader (or a program bypassing it) calls it.
extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE CreateWebViewEnvironmentWithOptionsInternal(
    bool check_running_instance, int runtime_type, PCWSTR user_data_folder, IUnknown* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  Run& run = the_run();
  if (run.environment_attempts == 0) run.load();
  ensure_queue();
  const int attempt = run.environment_attempts++;
  json details = {{"attempt", attempt},
                  {"check_running_instance", check_running_instance},
                  {"runtime_type", runtime_type},
                  {"user_data_folder", user_data_folder ? json(utf8(user_data_folder)) : json()}};
  if (options) read_options(options, details);
  const HRESULT returned = [&] {
    auto it = run.scenario.find("environment_returns");
    if (it == run.scenario.end() || !it->is_array() || it->empty()) return S_OK;
    return hresult_of((*it)[std::min<std::size_t>(static_cast<std::size_t>(attempt), it->size() - 1)]);
  }();
  const HRESULT result = run.nth_result("environment", attempt);
  details["returns"] = hex(returned);
  details["answer"] = hex(result);
  log_call("CreateWebViewEnvironmentWithOptionsInternal", std::move(details));
  if (FAILED(returned)) return returned;
  if (handler == nullptr) return E_POINTER;
  add_ref(handler);
  post([&run, handler, result, attempt] {
    if (FAILED(result)) {
      handler->lpVtbl->Invoke(handler, result, nullptr);
    } else {
      auto* e = make_environment(run, attempt);
      handler->lpVtbl->Invoke(handler, S_OK, &e->iface);
      e->iface.lpVtbl->Release(&e->iface);
    }
    handler->lpVtbl->Release(handler);
  });
  return S_OK;
}

extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE DllCanUnloadNow() { return S_FALSE; }
