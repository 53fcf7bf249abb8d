// The narrow interface each platform backend implements. Exactly one backend
// is compiled in, chosen at build time.
#pragma once

#include <string_view>

#include "start/app.hpp"
#include "shell/fatal.hpp"
#include "shell/result.hpp"

namespace shell::backend {

// Creates the start-up windows, runs the asset provider's setup step and the
// setup hook, then runs the event loop on the calling thread until the
// application ends. Returns the loop's exit status, or an error if the
// application could not be built or run.
//
// If the start-up windows cannot be created once the loop is ready (the web
// engine's runtime is missing, say), the backend does not call the setup
// hook: it reports through `report_setup_failure` and ends its loop with the status
// that returns.
Result<int> run(App& app);

}  // namespace shell::backend

namespace shell {

// Writes the main thread's report "Failed to setup app: <description>" and
// returns the exit status the event loop ends with after it (101).
int report_setup_failure(std::string_view description, SourcePosition where = SourcePosition::current());

}  // namespace shell
