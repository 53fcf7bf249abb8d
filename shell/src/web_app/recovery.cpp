/*
 * Chooses the response to an engine failure from the number of recreations so far and the times of
 * recent render failures, oldest first.
 */
#include "web_app/recovery.hpp"

namespace shell {

Recovery FailurePolicy::on_failure(EngineFailure failure, std::chrono::milliseconds now) {
  switch (failure) {
    case EngineFailure::other:
      return Recovery::none;
    case EngineFailure::browser_process:
      if (recreations_ >= 1) return Recovery::give_up;
      ++recreations_;
      // Failures of the old engine do not count against the new one.
      render_failures_.clear();
      return Recovery::recreate_engine;
    case EngineFailure::render_process:
      break;
  }
  // After failures at 0 and 30000 ms, a third at 59999 shows the failure page; at 60000 the first
  // has expired and the page reloads.
  while (!render_failures_.empty() && now - render_failures_.front() >= kRenderFailureWindow) {
    render_failures_.pop_front();
  }
  render_failures_.push_back(now);
  if (static_cast<int>(render_failures_.size()) >= kRenderFailuresShown) {
    // Counting starts afresh: after a retry the page gets its reloads again.
    render_failures_.clear();
    return Recovery::show_failure_page;
  }
  return Recovery::reload;
}

}  // namespace shell
