// The mix kernel: the literal passes against the merged plan laid in by runs, by the transform,
// and by whichever the plan picks. Each benchmark mixes a seeded random source with random
// offsets and alternating signs, as the default mix does.
//
// Arguments: cells, source samples, passes. The literal passes at /T=65535 over a long source take
// hours, so the literal benchmark runs a few of the passes and reports the time per pass in
// "per_pass"; multiply by the pass count for the whole mix.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "mix/apply_mix_plan.h"
#include "mix/mix_buffer.h"
#include "mix/mix_plan.h"
#include "mix/normalize_gain.h"
#include "platform/machine.h"
#include "platform/worker_pool.h"
#include "sample/wave_sample.h"

namespace {

// The source, the cells and the pass offsets of one benchmark, from its arguments.
struct Workload {
  explicit Workload(const benchmark::State& state)
      : size(static_cast<uint32_t>(state.range(0))), passes(static_cast<uint32_t>(state.range(2))) {
    std::mt19937 random(12345);
    uint32_t sampleCount = static_cast<uint32_t>(state.range(1));
    source.allocate(sampleCount);
    for (uint32_t i = 0; i < sampleCount; ++i) {
      source.samples[i] = static_cast<int16_t>(static_cast<int32_t>(random() % 65536u) - 32768);
    }
    for (uint32_t p = 0; p < passes; ++p) offsets.push_back(static_cast<uint32_t>(random() % size));
  }

  uint32_t size;
  uint32_t passes;
  WaveSample source;
  std::vector<uint32_t> offsets;
};

void literalPasses(benchmark::State& state) {
  Workload work(state);
  for (auto _ : state) {
    MixBuffer buffer(work.size);
    for (uint32_t p = 0; p < work.passes; ++p) {
      buffer.position = work.offsets[p];
      if (p % 2 == 0) {
        buffer.addPass(work.source);
      } else {
        buffer.subtractPass(work.source);
      }
    }
    benchmark::DoNotOptimize(buffer.cells);
    benchmark::ClobberMemory();
  }
  state.counters["per_pass"] = benchmark::Counter(
      static_cast<double>(work.passes),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void planned(benchmark::State& state, AddMethod method, uint32_t threads = 1,
             bool vectorUnits = true) {
  Workload work(state);
  platform::WorkerPool pool(threads);
  const platform::Machine machine{
      &pool, vectorUnits ? platform::VectorUnits::ofProcessor() : platform::VectorUnits{}};
  for (auto _ : state) {
    MixBuffer buffer(work.size);
    MixPlan plan(work.passes);
    for (uint32_t p = 0; p < work.passes; ++p) {
      if (p % 2 == 0) {
        plan.recordAdd(work.offsets[p]);
      } else {
        plan.recordSubtract(work.offsets[p]);
      }
    }
    applyMixPlan(plan, work.source, buffer, machine, method);
    benchmark::DoNotOptimize(buffer.cells);
    benchmark::ClobberMemory();
  }
}

void runs(benchmark::State& state) { planned(state, AddMethod::RUNS); }
void convolution(benchmark::State& state) { planned(state, AddMethod::CONVOLUTION); }
void cheapest(benchmark::State& state) { planned(state, AddMethod::CHEAPEST); }
// Arguments as above, then the threads and whether the vector kernels may be used.
void sharedConvolution(benchmark::State& state) {
  planned(state, AddMethod::CONVOLUTION, static_cast<uint32_t>(state.range(3)),
          state.range(4) != 0);
}
void sharedRuns(benchmark::State& state) {
  planned(state, AddMethod::RUNS, static_cast<uint32_t>(state.range(3)), state.range(4) != 0);
}

// /T=100 over 10 s of 44.1 kHz stereo (one mono sample a frame) into the default 10240 cells.
constexpr int64_t SHORT_LOOP[] = {10240, 441000, 100};
// /T=65535 over 60 s of 44.1 kHz mono into a 10 s loop.
constexpr int64_t LONG_MIX[] = {441000, 2646000, 65535};
constexpr int64_t LONG_MIX_FEW_PASSES[] = {441000, 2646000, 16};

void shortLoop(benchmark::internal::Benchmark* b) {
  b->Args({SHORT_LOOP[0], SHORT_LOOP[1], SHORT_LOOP[2]})->Unit(benchmark::kMillisecond);
}
void longMix(benchmark::internal::Benchmark* b) {
  b->Args({LONG_MIX[0], LONG_MIX[1], LONG_MIX[2]})->Unit(benchmark::kMillisecond);
}

// /T=65535 over the same source and loop.
BENCHMARK(cheapest)->Args({10240, 441000, 65535})->Unit(benchmark::kMillisecond);
BENCHMARK(literalPasses)->Apply(shortLoop);
BENCHMARK(runs)->Apply(shortLoop);
BENCHMARK(convolution)->Apply(shortLoop);
BENCHMARK(cheapest)->Apply(shortLoop);

BENCHMARK(literalPasses)
    ->Args({LONG_MIX_FEW_PASSES[0], LONG_MIX_FEW_PASSES[1], LONG_MIX_FEW_PASSES[2]})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(runs)->Apply(longMix)->Iterations(1);
BENCHMARK(convolution)->Apply(longMix);
BENCHMARK(cheapest)->Apply(longMix);

// The long mix by transform on 1, 2 and 15 threads, with the vector kernels and without.
BENCHMARK(sharedConvolution)
    ->ArgsProduct({{LONG_MIX[0]}, {LONG_MIX[1]}, {LONG_MIX[2]}, {1, 2, 15}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// The default mix of a ten-minute source, by runs, on 1, 4 and 15 threads.
BENCHMARK(sharedRuns)
    ->ArgsProduct({{10240}, {26460000}, {100}, {1, 4, 15}, {1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// A ten-minute loop from a ten-minute source (/T=65535 /S=2646000), by transform.
BENCHMARK(sharedConvolution)
    ->ArgsProduct({{2646000}, {26460000}, {65535}, {1, 15}, {1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The steps around the passes: one random start per pass (/T=65535), and the gain applied to a
// minute-long loop of random cells.
void randomStarts(benchmark::State& state) {
  MixBuffer buffer(static_cast<uint32_t>(state.range(0)));
  for (auto _ : state) {
    for (int pass = 0; pass < 65535; ++pass) {
      benchmark::DoNotOptimize(buffer.randomStart());
    }
  }
}
BENCHMARK(randomStarts)->Arg(441000)->Unit(benchmark::kMillisecond);

void normalization(benchmark::State& state) {
  MixBuffer buffer(static_cast<uint32_t>(state.range(0)));
  std::mt19937 random(99);
  std::vector<int32_t> cells(buffer.size);
  for (int32_t& cell : cells) cell = static_cast<int32_t>(random() % 2000001u) - 1000000;
  for (auto _ : state) {
    state.PauseTiming();
    std::copy(cells.begin(), cells.end(), buffer.cells);
    state.ResumeTiming();
    normalizeGain(buffer);
    benchmark::DoNotOptimize(buffer.cells);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(normalization)->Arg(2646000)->Unit(benchmark::kMillisecond);

// Where the choice between runs and the transform turns: cells, source, passes.
BENCHMARK(runs)
    ->ArgsProduct({{4096, 65536, 441000}, {441000}, {10, 100, 1000}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(convolution)
    ->ArgsProduct({{4096, 65536, 441000}, {441000}, {10, 100, 1000}})
    ->Unit(benchmark::kMillisecond);
// The same turn on 15 threads.
BENCHMARK(sharedRuns)
    ->ArgsProduct({{4096, 65536, 441000}, {441000}, {10, 100, 1000}, {15}, {1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(sharedConvolution)
    ->ArgsProduct({{4096, 65536, 441000}, {441000}, {10, 100, 1000}, {15}, {1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
