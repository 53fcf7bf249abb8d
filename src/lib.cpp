/*
 * Builds the application context on a separate thread with an 8 MiB stack, then moves it into the
 * shell's run operation on the calling thread.
 */
#include "lib.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "shell/builder.hpp"
#include "shell/context.hpp"
#include "shell/fatal.hpp"
#include "shell/thread.hpp"

namespace {

constexpr std::size_t kContextStackSize = 8 * 1024 * 1024;

shell::Result<void> setup(shell::App& /*app*/) { return {}; }

}  // namespace

void run() {
  shell::ShellBuilder builder;
  builder.setup(setup);

  // Written by the creation thread before it ends, read here after it has.
  auto slot = std::make_shared<std::optional<shell::AppContext>>();
  // The lambda holds its own reference to the slot, so the storage lasts as long as either side
  // needs it.
  shell::Thread creator = shell::expect(
      shell::Thread::spawn("create-generated-app-context", kContextStackSize,
                           [slot, table = kAppAssets] {
                             try {
                               slot->emplace(create_context(table));
                             } catch (const shell::FatalFailure&) {
                               // Reported where it arose; the empty slot marks the failure.
                             }
                           }),
      "unable to create thread with 8MiB stack");
  // Joining first is what makes the unlocked read of the slot below sound.
  creator.join();

  if (!slot->has_value()) {
    std::fputs("the generated application context failed during its creation\n", stderr);
    std::fflush(stderr);
    std::exit(101);
  }

  // Coming back from here means an error, since a normal end exits inside the call.
  const shell::Error error = shell::ShellBuilder::run(std::move(builder), std::move(**slot));
  shell::fail("an error occurred while running the application", error.message);
}
