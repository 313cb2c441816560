// The readers and writers on in-memory files, so that what is timed is the decoding and encoding,
// not the disk. Arguments: frames (and channels for the WAV reader). Bytes per second are the
// file's bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "formats/ews_file.h"
#include "formats/tape_file.h"
#include "formats/wav_file.h"
#include "mix/mix_buffer.h"
#include "platform/memory_stream.h"
#include "sample/wave_sample.h"

namespace {

// A 16-bit PCM WAV file of frames frames of channels channels, its values a simple ramp.
std::vector<uint8_t> wavBytes(uint32_t frames, uint16_t channels) {
  std::vector<uint8_t> bytes;
  auto put = [&bytes](uint32_t value, int count) {
    for (int i = 0; i < count; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
  };
  uint32_t dataBytes = frames * channels * 2u;
  for (char c : {'R', 'I', 'F', 'F'}) bytes.push_back(static_cast<uint8_t>(c));
  put(36 + dataBytes, 4);
  for (char c : {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '}) bytes.push_back(static_cast<uint8_t>(c));
  put(16, 4);
  put(1, 2);
  put(channels, 2);
  put(44100, 4);
  put(44100u * channels * 2u, 4);
  put(channels * 2u, 2);
  put(16, 2);
  for (char c : {'d', 'a', 't', 'a'}) bytes.push_back(static_cast<uint8_t>(c));
  put(dataBytes, 4);
  for (uint32_t i = 0; i < frames * channels; ++i) put(i * 7919u, 2);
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
