#include "lib.hpp"
#include "shell/builder.hpp"

int main(int /*argc*/, char** /*argv*/) { return shell::start_runtime(run); }
