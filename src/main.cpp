/*
 * Passes run to the shell's runtime and returns its result as the exit status.
 */
#include "lib.hpp"
#include "shell/fatal.hpp"

int main(int /*argc*/, char** /*argv*/) { return shell::start_runtime(run); }
