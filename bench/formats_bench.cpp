// The readers and writers on in-memory files, so that what is timed is the decoding and encoding,
// not the disk. Arguments: frames (and channels for the WAV reader). Bytes per second are the
// file's bytes; the studio files' rows also count frames per second (items), which compare their
// encodings with one another.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "formats/ews_file.h"
#include "formats/tape_file.h"
#include "formats/wav_file.h"
#include "mix/mix_buffer.h"
#include "platform/machine.h"
#include "platform/memory_stream.h"
#include "sample/wave_sample.h"

namespace {

// A PCM (tag 1) or floating-point (tag 3) WAV file of frames frames of channels channels of bits
// bits, its values a simple pattern, through the whole range for integers, within -1..1 for
// floating point.
std::vector<uint8_t> wavBytes(uint32_t frames, uint16_t channels, uint16_t tag = 1,
                              uint16_t bits = 16) {
  std::vector<uint8_t> bytes;
  auto put = [&bytes](uint64_t value, int count) {
    for (int i = 0; i < count; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
  };
  const uint32_t valueBytes = bits / 8u;
  const uint32_t dataBytes = frames * channels * valueBytes;
  bytes.reserve(44 + uint64_t{dataBytes});
  for (char c : {'R', 'I', 'F', 'F'}) bytes.push_back(static_cast<uint8_t>(c));
  put(36 + dataBytes, 4);
  for (char c : {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '}) bytes.push_back(static_cast<uint8_t>(c));
  put(16, 4);
  put(tag, 2);
  put(channels, 2);
  put(44100, 4);
  put(44100u * channels * valueBytes, 4);
  put(channels * valueBytes, 2);
  put(bits, 2);
  for (char c : {'d', 'a', 't', 'a'}) bytes.push_back(static_cast<uint8_t>(c));
  put(dataBytes, 4);
  for (uint32_t i = 0; i < frames * channels; ++i) {
    const uint32_t ramp = i * 7919u;
    if (tag == 3 && bits == 32) {
      const float value = static_cast<float>(static_cast<int32_t>(ramp)) / 2147483648.0f;
      uint32_t stored;
      std::memcpy(&stored, &value, sizeof(stored));
      put(stored, 4);
    } else if (tag == 3) {
      const double value = static_cast<int32_t>(ramp) / 2147483648.0;
      uint64_t stored;
      std::memcpy(&stored, &value, sizeof(stored));
      put(stored, 8);
    } else {
      // 16-bit values as they were; wider ones with every bit in use.
      put(bits == 16 ? ramp : ramp * 0x01000193u, static_cast<int>(valueBytes));
    }
  }
  return bytes;
}

void fillSample(WaveSample& sample, uint32_t count) {
  sample.allocate(count);
  for (uint32_t i = 0; i < count; ++i) sample.samples[i] = static_cast<int16_t>(i * 7919u);
}

void readWavBench(benchmark::State& state) {
  std::vector<uint8_t> bytes =
      wavBytes(static_cast<uint32_t>(state.range(0)), static_cast<uint16_t>(state.range(1)));
  for (auto _ : state) {
    platform::MemoryStream stream(bytes);
    WaveSample sample;
    benchmark::DoNotOptimize(readWav(sample, stream));
    benchmark::DoNotOptimize(sample.samples);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(readWavBench)->Args({441000, 1})->Args({441000, 2})->Args({441000, 6});

// Ten minutes at 44100 Hz of a studio file as /W reads it, on one thread with the processor's
// kernels, beside the same length of 16-bit PCM. Arguments: channels, format tag, bits.
void readStudioWavBench(benchmark::State& state) {
  constexpr uint32_t TEN_MINUTES = 44100 * 600;
  std::vector<uint8_t> bytes =
      wavBytes(TEN_MINUTES, static_cast<uint16_t>(state.range(0)),
               static_cast<uint16_t>(state.range(1)), static_cast<uint16_t>(state.range(2)));
  const platform::Machine machine{nullptr, platform::VectorUnits::ofProcessor()};
  for (auto _ : state) {
    // The stream's own copy of the file is made untimed: at this size its fresh pages would cost
    // more than the reading itself.
    state.PauseTiming();
    platform::MemoryStream stream(bytes);
    state.ResumeTiming();
    WaveSample sample;
    benchmark::DoNotOptimize(readWav(sample, stream, machine, WavFormats::WIDE));
    benchmark::DoNotOptimize(sample.samples);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * TEN_MINUTES));
}
BENCHMARK(readStudioWavBench)
    ->ArgNames({"channels", "tag", "bits"})
    ->Args({2, 1, 16})
    ->Args({2, 1, 24})
    ->Args({1, 1, 24})
    ->Args({2, 3, 32})
    ->Args({2, 1, 32})
    ->Args({2, 3, 64})
    ->Unit(benchmark::kMillisecond);

void writeWavBench(benchmark::State& state) {
  WaveSample sample;
  fillSample(sample, static_cast<uint32_t>(state.range(0)));
  for (auto _ : state) {
    platform::MemoryStream stream;
    benchmark::DoNotOptimize(writeWav(sample, stream));
  }
  state.SetBytesProcessed(state.iterations() * (44 + 2 * state.range(0)));
}
BENCHMARK(writeWavBench)->Arg(10241)->Arg(441001);

void ewsRoundTripBench(benchmark::State& state) {
  WaveSample sample;
  fillSample(sample, static_cast<uint32_t>(state.range(0)));
  platform::MemoryStream written;
  writeEws(sample, written);
  for (auto _ : state) {
    platform::MemoryStream out;
    benchmark::DoNotOptimize(writeEws(sample, out));
    platform::MemoryStream in(written.bytes());
    WaveSample back;
    benchmark::DoNotOptimize(readEws(back, in));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 2 * written.bytes().size()));
}
BENCHMARK(ewsRoundTripBench)->Arg(10241)->Arg(441001);

void tapeRoundTripBench(benchmark::State& state) {
  MixBuffer buffer(static_cast<uint32_t>(state.range(0)));
  for (uint32_t i = 0; i < buffer.size; ++i)
    buffer.cells[i] = static_cast<int32_t>(i * 2654435761u);
  buffer.loopStart = buffer.size / 3;
  platform::MemoryStream written;
  writeTape(buffer, written);
  for (auto _ : state) {
    platform::MemoryStream out;
    benchmark::DoNotOptimize(writeTape(buffer, out));
    platform::MemoryStream in(written.bytes());
    WaveSample back;
    benchmark::DoNotOptimize(readTape(back, in));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 2 * written.bytes().size()));
}
BENCHMARK(tapeRoundTripBench)->Arg(10240)->Arg(441000);

}  // namespace
