/*
 * Plays a scenario as a chain of posted calls: run_steps looks up the step at an index and calls
 * its function, which must itself arrange for the next one through next(), then_next() or
 * wait_until. A step that does none of these ends the run silently, without "steps_done". Skipped
 * and unknown steps still move on.
 */
#include "steps.hpp"

#include <map>
#include <string_view>

#include "log.hpp"
#include "queue.hpp"

namespace standin {
namespace {

// Every step by its name.
const std::map<std::string_view, StepFunction>& step_table() {
  static const std::map<std::string_view, StepFunction> table = {
      {"hand_over", step_hand_over},
      {"navigate", step_navigate},
      {"offline_retry", step_offline_retry},
      {"message", step_message},
      {"round_trip", step_round_trip},
      {"title", step_title},
      {"process_failed", step_process_failed},
      {"stale_events", step_stale_events},
      {"new_window", step_new_window},
      {"new_window_burst", step_new_window_burst},
      {"window_close", step_window_close},
      {"permission", step_permission},
      {"download", step_download},
      {"release_download", step_release_download},
      {"wait_for", step_wait_for},
      {"wait_for_page", step_wait_for_page},
      {"wait_for_opened", step_wait_for_opened},
      {"log_window", step_log_window},
      {"press", step_press},
      {"answer_question", step_answer_question},
      {"resize_parent", step_resize_parent},
      {"dpi_changed", step_dpi_changed},
      {"close_parent", step_close_parent},
      {"close_every_parent", step_close_every_parent},
      {"minimize_parent", step_minimize_parent},
      {"launch_again", step_launch_again},
      {"end_session", step_end_session},
  };
  return table;
}

void post_step(Run& run, std::size_t index, unsigned after_ms = 0) {
  post_after(after_ms, [&run, index] { run_steps(run, index); });
}

}  // namespace

void Step::next() const { post_step(run, index + 1); }

// The step function starts over with a fresh Step, so anything kept between tries must live in the
// Run, as step_offline_retry does with retry_deadlines.
void Step::again(unsigned ms) const { post_step(run, index, ms); }

// Captures the run's address and the index, not `this`: the Step is a local of run_steps and is
// gone when a later callback fires.
std::function<void()> Step::then_next() const {
  return [run = &run, index = index] { post_step(*run, index + 1); };
}

// Counts from each call: at tick 1000 the default gives 61000, so a step that repeats must keep
// its first value.
long Step::deadline() const { return static_cast<long>(GetTickCount()) + fields.value("timeout_ms", 60000); }

void run_steps(Run& run, std::size_t index) {
  const json& steps = run.steps();
  if (index >= steps.size()) {
    log_event("steps_done");
    return;
  }
  const json& fields = steps[index];
  const std::string what = fields.value("do", "");
  WebView* w = run.current;
  log_event("step", {{"index", index}, {"do", what}});
  // "view": "popup" acts on the last window a page opened instead.
  if (fields.value("view", "") == "popup") w = run.popup;
  const Step step{run, w, fields, index};
  // Checked before the lookup, so without a web view even a step that needs none is skipped.
  if (w == nullptr) {
    log_event("step_skipped", {{"why", "no web view"}});
    return step.next();
  }
  const auto found = step_table().find(what);
  if (found == step_table().end()) {
    log_event("step_unknown", {{"do", what}});
    return step.next();
  }
  found->second(step);
}

void wait_until(const Step& step, std::string what, std::function<bool()> ready, long deadline,
                std::function<void()> then) {
  // Tested before the deadline, so a condition met late still counts; on a timeout `then` is not
  // run.
  if (ready()) {
    if (then) then();
    return step.next();
  }
  if (static_cast<long>(GetTickCount()) - deadline >= 0) {
    log_event("wait_for_timed_out", {{"for", what}});
    return step.next();
  }
  // Copies the Step, but its run and fields are references and must outlive the wait.
  post_after(25, [=] { wait_until(step, what, ready, deadline, then); });
}

}  // namespace standin
