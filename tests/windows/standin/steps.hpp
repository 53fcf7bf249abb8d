// The scenario's steps. Each is a short function, found by its name (the
// step's "do") in the runner's table (steps.cpp); README.md says what each
// does. A step is handed the run, the web view it acts on and its own fields,
// and goes on to the next step itself: at once, or once what it started has
// finished.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "run.hpp"
#include "webview.hpp"

namespace standin {

struct Step {
  Run& run;
  WebView* view;       // the web view it acts on
  const json& fields;  // the step as the scenario writes it
  std::size_t index;

  // Posts the step after this one.
  void next() const;
  // Posts this step again, `ms` milliseconds from now.
  void again(unsigned ms) const;
  // What goes on to the next step, for a step that finishes later.
  std::function<void()> then_next() const;
  // The safety net of a step that waits: "timeout_ms" (60 s by default) from now.
  long deadline() const;
};

using StepFunction = void (*)(const Step&);

// Plays the scenario's step `index`, which goes on to the next, to the end.
void run_steps(Run& run, std::size_t index);

// Goes on to the next step once `ready` holds (running `then` first), looking
// every 25 ms; past `deadline`, a safety net only, it logs what it waited for
// (the harness fails on that).
void wait_until(const Step& step, std::string what, std::function<bool()> ready, long deadline,
                std::function<void()> then = {});

// The page (steps_page.cpp).
void step_hand_over(const Step& step);
void step_navigate(const Step& step);
void step_offline_retry(const Step& step);
void step_message(const Step& step);
void step_round_trip(const Step& step);
void step_title(const Step& step);
void step_process_failed(const Step& step);
void step_stale_events(const Step& step);
// Windows the page opens and closes (new_windows.cpp).
void step_new_window(const Step& step);
void step_new_window_burst(const Step& step);
void step_window_close(const Step& step);
// Permission requests (permissions.cpp).
void step_permission(const Step& step);
// Downloads (downloads.cpp).
void step_download(const Step& step);
void step_release_download(const Step& step);
// Waits for the log, the page, the user's browser (steps_wait.cpp).
void step_wait_for(const Step& step);
void step_wait_for_page(const Step& step);
void step_wait_for_opened(const Step& step);
// The host's window, as its user or the system acts on it (steps_window.cpp).
void step_log_window(const Step& step);
void step_press(const Step& step);
void step_answer_question(const Step& step);
void step_resize_parent(const Step& step);
void step_dpi_changed(const Step& step);
void step_close_parent(const Step& step);
void step_close_every_parent(const Step& step);
void step_minimize_parent(const Step& step);
void step_launch_again(const Step& step);
void step_end_session(const Step& step);

}  // namespace standin
