// The application builder and its run operation.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "start/backend.hpp"
#include "start/app.hpp"
#include "shell/builder.hpp"
#include "shell/fatal.hpp"

namespace shell {
namespace {
Result<void> default_setup(App& /*app*/) { return {}; }
}  // namespace

ShellBuilder::ShellBuilder() : setup_(default_setup) {}

Error ShellBuilder::run(ShellBuilder builder, AppContext context) {
  // The application lives until the process ends; the loop's end exits.
  auto* app = new App(std::move(context), builder.setup_hook());
  Result<int> status = backend::run(*app);
  if (!status.ok()) {
    delete app;
    return status.error();
  }
  std::fflush(nullptr);
  std::exit(status.value());
}

int report_setup_failure(std::string_view description, SourcePosition where) {
  write_failure_report("Failed to setup app", description, where);
  return 101;
}

}  // namespace shell
