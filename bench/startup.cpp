// Start-up time of the engine binary: from starting the process to the console prompt (through a
// pseudo-terminal) and to the answer of "isready" (through pipes, as a front end starts it).
// The binary is the one built beside this program, or the one named by TAVIN_ENGINE, so that
// one harness times two builds alike.
#include <benchmark/benchmark.h>

#include <string>

#include "tests/shell/engine_process.h"

namespace {

void StartToReadyok(benchmark::State& state) {
  for (auto _ : state) {
    EngineProcess engine;
    engine.Send("isready\n");
    const std::string answer = engine.ReadUntil("readyok");
    if (answer.find("readyok") == std::string::npos) state.SkipWithError("no readyok");
    state.PauseTiming();
    engine.Send("quit\n");
    engine.Wait();
    state.ResumeTiming();
  }
}

void StartToPrompt(benchmark::State& state) {
  for (auto _ : state) {
    EngineProcess engine({}, true);
    const std::string shown = engine.ReadUntil("White(1): ");
    if (shown.find("White(1): ") == std::string::npos) state.SkipWithError("no prompt");
    state.PauseTiming();
    engine.Send("quit\n");
    engine.Wait();
    state.ResumeTiming();
  }
}

}  // namespace

BENCHMARK(StartToReadyok)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(StartToPrompt)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK_MAIN();
