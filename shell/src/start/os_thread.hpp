// Operating-system threads: one implementation per platform
// (thread_posix.cpp, thread_win32.cpp).
#pragma once

#include <string_view>

namespace shell::os {

// Gives the calling thread its name at the system's level where the system
// offers a way to (the thread description on Windows, looked up at run time);
// skipped silently otherwise.
void name_current_thread(std::string_view name);

}  // namespace shell::os
