// Whether a window's thread answers while the engine keeps it busy: another
// thread sends it WM_NULL, which is answered only when that thread runs its
// message loop.
#pragma once

#include <windows.h>

#include "run.hpp"

namespace standin {

struct Step;

// Starts asking `window` (run.probe: 0 asking, 1 answered, 2 not answered
// within the safety net).
void start_probe(Run& run, HWND window);
// Goes on to the step after `step` once the probe has its answer, and logs it
// (`window_answered`).
void wait_for_probe(const Step& step);

}  // namespace standin
