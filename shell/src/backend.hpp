// The narrow interface each platform backend implements. Exactly one backend
// is compiled in, chosen at build time.
#pragma once

#include <string_view>

#include "shell/app.hpp"
#include "shell/result.hpp"

namespace shell::backend {

// Creates the start-up windows, runs the asset provider's setup step and the
// setup hook, then runs the event loop on the calling thread until the
// application ends. Returns the loop's exit status, or an error if the
// application could not be built or run.
Result<int> run(App& app);

// Gives the calling thread its name at the operating system's level, where
// the system offers a way to; skipped silently otherwise.
void name_os_thread(std::string_view name);

}  // namespace shell::backend
