#pragma once

// The whole start-up sequence. It does not return: the application's end
// exits from inside the shell's run operation, and a failure to create the
// context or to build or run the application ends the process with a
// report and status 101.
[[noreturn]] void run();
