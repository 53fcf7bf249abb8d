/*
 * Asks a window for an answer from a second thread, which leaves the outcome in the run's atomic
 * probe, where the waiting step picks it up.
 */
#include "probe.hpp"

#include "log.hpp"
#include "steps.hpp"

namespace standin {
namespace {

// Allocated on the heap because it must outlast start_probe; the thread deletes it.
struct Question {
  HWND window;
  std::atomic<int>* answer;
};

}  // namespace

void start_probe(Run& run, HWND window) {
  run.probe = 0;
  auto* question = new Question{window, &run.probe};
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](void* arg) -> DWORD {
        const auto* question = static_cast<Question*>(arg);
        DWORD_PTR result = 0;
        // Zero means failure or no answer within 60000 ms, and becomes 2.
        const LRESULT sent = SendMessageTimeoutW(question->window, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &result);
        *question->answer = sent != 0 ? 1 : 2;
        delete question;
        return 0;
      },
      question, 0, nullptr);
  // No thread took the question over, so it is freed here, and the 2 keeps wait_for_probe from
  // waiting in vain.
  if (thread == nullptr) {
    delete question;
    run.probe = 2;
  } else {
    CloseHandle(thread);
  }
}

void wait_for_probe(const Step& step) {
  Run& run = step.run;
  wait_until(step, "the window's answer to the probe", [&run] { return run.probe != 0; }, step.deadline(),
             [&run] { log_event("window_answered", {{"answered", run.probe == 1}}); });
}

}  // namespace standin
