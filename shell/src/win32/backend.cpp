// The Windows backend's start: one client per session, the engine's
// environment, the start-up windows, and the event loop.
#include <windows.h>
#include <objbase.h>

#include <string>

#include "start/backend.hpp"
#include "serving/origin_rules.hpp"
#include "win32/dialog.hpp"
#include "win32/session.hpp"
#include "win32/links.hpp"
#include "win32/shell.hpp"
#include "text/utf16.hpp"
#include "win32/display.hpp"

namespace shell {

Result<int> backend::run(App& app) {
  using namespace win32;
  enable_per_monitor_dpi_awareness();
  if (HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); FAILED(hr)) {
    return Error{"COM could not be initialised on the main thread (HRESULT " + std::to_string(hr) + ")"};
  }

  const AppConfig& config = app.config();
  Result<std::string> data_folder = data_folder_name(config.identifier);
  if (!data_folder) return report_setup_failure(data_folder.error().message);
  // A second launch shows the running client and ends; the engine's data
  // folder stays with the first.
  if (!claim_instance(config.identifier)) {
    activate_running_instance(config.identifier);
    return 0;
  }
  // Lives until the process ends: its windows and the engine's callbacks
  // refer to it until then.
  auto* shell = new Shell(app, read_runtime_settings(), widen(*data_folder));

  for (const WindowSpec& spec : config.app.windows) {
    if (!spec.create) continue;
    if (auto opened = shell->open_window(spec); !opened) {
      if (shell->runtime_missing()) show_missing_runtime_dialog(nullptr);
      return report_setup_failure(opened.error().message);
    }
  }

  app.context().assets->setup();
  if (auto hook = app.call_setup_hook(); !hook) return report_setup_failure(hook.error().message);

  MSG msg{};
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  // An address the user asked for a moment ago still goes out; a launch
  // that hangs in the system's shell keeps the process no longer than this.
  wait_for_launches(std::chrono::seconds(30));
  if (shell->failure()) {
    shell->close_webviews();
    return Error{*shell->failure()};
  }
  return static_cast<int>(msg.wParam);
}

}  // namespace shell
