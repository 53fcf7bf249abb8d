// The application builder: the application's setup hook, and the run that
// hands the application to the platform's backend and never comes back but
// with the error that stopped it.
#pragma once

#include "shell/context.hpp"
#include "shell/result.hpp"

namespace shell {

class App;  // the running application, handed to the setup hook

using SetupHook = Result<void> (*)(App&);

class ShellBuilder {
 public:
  ShellBuilder();  // the shell's defaults: a setup hook that does nothing

  ShellBuilder& setup(SetupHook hook) {
    setup_ = hook;
    return *this;
  }

  // Builds the application from the context and runs the event loop on the
  // calling thread. When the loop ends the process exits from inside with
  // the loop's status, so this returns only the error that kept the
  // application from being built or run.
  [[nodiscard]] static Error run(ShellBuilder builder, AppContext context);

  [[nodiscard]] SetupHook setup_hook() const { return setup_; }

 private:
  SetupHook setup_;
};

}  // namespace shell
