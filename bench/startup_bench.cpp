// Start-up to the first frame: both bitmaps loaded from their files, the
// preparation stage and the first paint, as Runtime::start does them.

#include <benchmark/benchmark.h>

#include <memory>

#include "bench/headless_program.h"

namespace {

using bench::HeadlessProgram;
using bench::ProgramFiles;

void start_ups(benchmark::State& state, const ProgramFiles& files) {
    for (auto _ : state) {
        auto program = std::make_unique<HeadlessProgram>(files.path());
        benchmark::DoNotOptimize(program.get());
        state.PauseTiming();
        program.reset();
        state.ResumeTiming();
    }
}

void BM_StartUpSampleWorld(benchmark::State& state) {
    static const ProgramFiles files;
    start_ups(state, files);
}

void BM_StartUp4096World(benchmark::State& state) {
    static const ProgramFiles files(4096, 4096);
    start_ups(state, files);
}

BENCHMARK(BM_StartUpSampleWorld)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartUp4096World)->Unit(benchmark::kMillisecond);

}  // namespace
