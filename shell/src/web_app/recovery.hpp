// What a web view does when a process of its engine fails. The engine
// reports the failure; the decision is a pure function of the failures seen
// so far, so that it is the same on every platform and can be checked as a
// table.
#pragma once

#include <chrono>
#include <deque>

namespace shell {

enum class EngineFailure {
  render_process,   // the page's renderer exited or stopped answering
  browser_process,  // the engine's main process exited: every web view it had is gone
  other,            // a helper process (GPU, utility, ...) that the engine restarts itself
};

enum class Recovery {
  none,               // nothing to do
  reload,             // load the page again
  show_failure_page,  // the shell's page saying so, with a Retry button; no further reloads of its own
  recreate_engine,    // a new environment and web view, then the start page
  give_up,            // report the failure and end the application
};

// The rule: a render failure reloads the page, unless it is the third within
// a minute, which shows the failure page instead (a page that keeps crashing
// is not reloaded in a loop; the user decides when to retry). A failure of
// the browser process recreates the engine once per run; the next one ends
// the application.
class FailurePolicy {
 public:
  static constexpr int kRenderFailuresShown = 3;
  static constexpr std::chrono::milliseconds kRenderFailureWindow{60'000};

  // `now` is any steady clock's reading; only differences matter.
  Recovery on_failure(EngineFailure failure, std::chrono::milliseconds now);

 private:
  std::deque<std::chrono::milliseconds> render_failures_;
  int recreations_ = 0;  // of the engine, so far
};

}  // namespace shell
