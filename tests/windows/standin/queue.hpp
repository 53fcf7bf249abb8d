// The engine's own work on the UI thread: tasks run later from the host's
// message loop, through a message-only window of the stand-in's.
#pragma once

#include <functional>

namespace standin {

// Makes the queue's window (once), on the thread that calls it: the host's UI thread.
void ensure_queue();
// Runs `task` later on this (the UI) thread, from the host's message loop.
void post(std::function<void()> task);
// The same, `ms` milliseconds from now (0: as post).
void post_after(unsigned ms, std::function<void()> task);

}  // namespace standin
