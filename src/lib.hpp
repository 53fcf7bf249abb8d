#pragma once

// The whole start-up sequence: returns only if the shell's run operation
// returns success; a normal end of the application exits from inside it.
void run();
