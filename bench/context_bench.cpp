// The cost of building the whole application context once, as start-up does.
#include <benchmark/benchmark.h>

#include "shell/context.hpp"

static void CreateContext(benchmark::State& state) {
  for (auto _ : state) {
    shell::AppContext context = create_context(kAppAssets);
    benchmark::DoNotOptimize(context);
  }
}
BENCHMARK(CreateContext)->Unit(benchmark::kMicrosecond);
