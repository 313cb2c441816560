// libFuzzer target: the fast mix against the literal passes. The input chooses a loop size, a
// source, starting cells and a list of passes (offsets of any 32-bit value, each adding or
// subtracting, some repeated many times at one offset so that the sums need two primes or leave
// the transform's exact range); every way of laying the recorded passes in, with the portable and
// the vector kernels, alone and with threads, must leave every cell and the position as the passes
// laid in one by one do. The merged passes also go through every shape of convolution that the
// adder weighs with transforms up to a length the input chooses, so that short transforms reach
// every kind of block (windows around the circle or along a line, blocks apart or shared, the
// kernel in groups, the values in digits). The passes also go through the pass layer, in batches
// and at once (summed by cell where the loop is no longer than twice their number).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "convolve/circular_convolution.h"
#include "fuzz_check.h"
#include "mix/apply_mix_plan.h"
#include "mix/mix_buffer.h"
#include "mix/mix_plan.h"
#include "mix/pass_layer.h"
#include "platform/machine.h"
#include "platform/worker_pool.h"
#include "sample/wave_sample.h"

using fuzzing::require;

namespace {

// Bounds that keep the literal passes, the reference, at a few million cell steps an input.
constexpr uint32_t MAX_SIZE = 4096;
constexpr uint32_t MAX_SAMPLES = 4096;
constexpr uint32_t MAX_LITERAL_STEPS = 4000000;
constexpr size_t MAX_PASSES = 100000;  // 16 bytes each in the plan

struct Pass {
  uint32_t offset;  // as recorded; the literal pass starts at offset modulo size
  bool add;
};

int16_t nextSample(FuzzedDataProvider& input, uint8_t style) {
  switch (style % 4) {
    case 0:
      return input.ConsumeIntegral<int16_t>();
    case 1:  // the extremes, where the sums are largest
      return input.ConsumeBool() ? int16_t{32767} : int16_t{-32768};
    case 2:
      return int16_t{-32768};
    default:
      return input.ConsumeIntegralInRange<int16_t>(-3, 3);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const uint32_t cells = input.ConsumeIntegralInRange<uint32_t>(1, MAX_SIZE);
  const uint32_t sampleCount = input.ConsumeIntegralInRange<uint32_t>(0, MAX_SAMPLES);
  const uint8_t style = input.ConsumeIntegral<uint8_t>();
  const bool filledCells = input.ConsumeBool();
  const int longestLog = input.ConsumeIntegralInRange<int>(1, 14);

  WaveSample source;
  if (sampleCount > 0) {
    source.allocate(sampleCount);
    for (uint32_t i = 0; i < sampleCount; ++i) source.samples[i] = nextSample(input, style);
  }
  // A source longer than the loop also comes folded onto it, as a long source is read: every way
  // must then lay in the same sums from the fold alone.
  WaveSample folded;
  if (sampleCount > cells) {
    folded.allocateFold(cells, sampleCount);
    for (uint32_t i = 0; i < sampleCount; ++i) {
      folded.fold[i % cells] += static_cast<uint32_t>(int32_t{source.samples[i]});
    }
  }
  const WaveSample* const forms[] = {&source, sampleCount > cells ? &folded : nullptr};
  std::vector<int32_t> start(cells, 0);
  if (filledCells) {
    for (int32_t& cell : start) cell = input.ConsumeIntegral<int32_t>();
  }

  std::vector<Pass> passes;
  const size_t stepsPerPass = sampleCount > 0 ? sampleCount : 1;
  auto roomForOneMore = [&] {
    return passes.size() < MAX_PASSES && (passes.size() + 1) * stepsPerPass <= MAX_LITERAL_STEPS;
  };
  while (input.remaining_bytes() > 0 && roomForOneMore()) {
    Pass pass{input.ConsumeIntegral<uint32_t>(), input.ConsumeBool()};
    if (!filledCells || input.ConsumeBool()) pass.offset %= cells;
    uint32_t repeats = input.ConsumeIntegralInRange<uint32_t>(1, 2000);
    for (uint32_t r = 0; r < repeats && roomForOneMore(); ++r) passes.push_back(pass);
  }

  MixBuffer literal(cells);
  for (uint32_t i = 0; i < cells; ++i) literal.cells[i] = start[i];
  for (const Pass& pass : passes) {
    literal.position = pass.offset % cells;
    if (pass.add) {
      literal.addPass(source);
    } else {
      literal.subtractPass(source);
    }
  }

  // Each method with each kernel set, alone and with threads (the pools live for one input).
  platform::WorkerPool alone(1);
  platform::WorkerPool shared(3);
  const platform::VectorUnits vectors = platform::VectorUnits::ofProcessor();
  const platform::Machine machines[] = {
      {&alone, {}}, {&alone, vectors}, {&shared, {}}, {&shared, vectors}};
  for (const platform::Machine& machine : machines) {
    for (const WaveSample* form : forms) {
      if (form == nullptr) continue;
      const WaveSample& from = *form;
      for (AddMethod method : {AddMethod::CHEAPEST, AddMethod::RUNS, AddMethod::CONVOLUTION}) {
        MixBuffer fast(cells);
        for (uint32_t i = 0; i < cells; ++i) fast.cells[i] = start[i];
        fast.position = literal.position;  // an empty plan leaves it as it was
        MixPlan plan(static_cast<uint32_t>(passes.size()));
        for (const Pass& pass : passes) {
          if (pass.add) {
            plan.recordAdd(pass.offset);
          } else {
            plan.recordSubtract(pass.offset);
          }
        }
        applyMixPlan(plan, from, fast, machine, method);
        for (uint32_t i = 0; i < cells; ++i) {
          require(fast.cells[i] == literal.cells[i],
                  "the fast mix leaves every cell as the passes do");
        }
        require(fast.position == literal.position,
                "the fast mix leaves the position as the passes do");
        if (method != AddMethod::CHEAPEST || sampleCount == 0) continue;
        // The plan is merged now: every shape of its convolution, on the starting cells.
        const KernelExtent kernel = kernelExtent(plan.entries(), plan.entryCount(), cells);
        for (const ConvolutionShape& shape :
             everyConvolutionShape(kernel, sampleCount, cells, machine, longestLog)) {
          std::vector<uint32_t> shaped(start.begin(), start.end());
          const OffsetSum sum{plan.entries(), plan.entryCount(), from.samples,
                              sampleCount,    shaped.data(),     cells,
                              from.fold};
          require(addByConvolution(sum, shape, machine) > 0, "every shape weighed can be had");
          for (uint32_t i = 0; i < cells; ++i) {
            require(shaped[i] == static_cast<uint32_t>(literal.cells[i]),
                    "every shape of convolution leaves every cell as the passes do");
          }
        }
      }
      for (LayingSchedule schedule : {LayingSchedule::BATCHES, LayingSchedule::AT_ONCE}) {
        MixBuffer laid(cells);
        for (uint32_t i = 0; i < cells; ++i) laid.cells[i] = start[i];
        laid.position = literal.position;  // no pass leaves it as it was
        PassLayer layer(schedule, static_cast<uint32_t>(passes.size()), from, laid, nullptr,
                        machine);
        for (const Pass& pass : passes) layer.lay(pass.offset, pass.add);
        layer.finish();
        for (uint32_t i = 0; i < cells; ++i) {
          require(laid.cells[i] == literal.cells[i],
                  "the pass layer leaves every cell as the passes do");
        }
        require(laid.position == literal.position,
                "the pass layer leaves the position as the passes do");
      }
    }
  }
  return 0;
}
