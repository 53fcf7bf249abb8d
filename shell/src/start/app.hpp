// The running application as the shell holds it.
#pragma once

#include "shell/builder.hpp"
#include "shell/context.hpp"

namespace shell {

class App {
 public:
  App(AppContext context, SetupHook hook) : context_(std::move(context)), hook_(hook) {}
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  [[nodiscard]] const AppContext& context() const { return context_; }
  [[nodiscard]] const AppConfig& config() const { return context_.config; }

  // Called by the backend once its start-up windows exist.
  Result<void> call_setup_hook() { return hook_ ? hook_(*this) : Result<void>{}; }

 private:
  AppContext context_;
  SetupHook hook_;
};

}  // namespace shell
