// Steps that wait for what they name: entries in the log, the page shown,
// the lines of the open recorder.
#include <cstdio>

#include "log.hpp"
#include "queue.hpp"
#include "steps.hpp"

namespace standin {
namespace {

// The lines the open recorder has written: one per address the client handed
// to the user's browser or mail program. The harness names its file.
int opened_lines() {
  wchar_t path[MAX_PATH * 4] = {};
  if (GetEnvironmentVariableW(L"STANDIN_OPENED_FILE", path, static_cast<DWORD>(std::size(path))) == 0) return -1;
  FILE* f = _wfopen(path, L"rb");
  if (f == nullptr) return 0;
  int lines = 0;
  for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) lines += c == '\n';
  std::fclose(f);
  return lines;
}

void wait_for_calls(const Step& step, std::string call, int count, long deadline) {
  if (calls_seen(call) >= count) return step.next();
  if (static_cast<long>(GetTickCount()) - deadline >= 0) {
    log_event("wait_for_timed_out", {{"for", call}, {"count", count}, {"seen", calls_seen(call)}});
    return step.next();
  }
  post_after(25, [=] { wait_for_calls(step, call, count, deadline); });
}

}  // namespace

void step_wait_for(const Step& step) {
  wait_for_calls(step, step.fields.value("call", ""), step.fields.value("count", 1), step.deadline());
}

// The page shown (in the web view the scenario acts on then) has this in its address.
void step_wait_for_page(const Step& step) {
  const std::string part = step.fields.value("contains", "");
  Run* run = &step.run;
  wait_until(step, "a page whose address has " + part,
             [run, part] { return run->current && utf8(run->current->source.c_str()).find(part) != std::string::npos; },
             step.deadline());
}

void step_wait_for_opened(const Step& step) {
  const int count = step.fields.value("count", 1);
  wait_until(step, "the open recorder's line " + std::to_string(count), [count] { return opened_lines() >= count; },
             step.deadline());
}

}  // namespace standin
