// Writes the example source for `make demo`: a slowly evolving synthesized pad (three voices of two
// detuned sawtooth oscillators whose balance drifts, under a moving low-pass filter), as a 16-bit
// 44.1 kHz WAV file. Everything is computed, nothing random, so every machine makes the same file;
// the benchmarks use it for their longer sources too.
//   make_demo_sound OUTPUT.WAV [SECONDS [CHANNELS]]     (default 4 seconds, 2 channels)
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <vector>

namespace {

constexpr uint32_t RATE = 44100;
constexpr double TWO_PI = 2.0 * std::numbers::pi;
constexpr size_t TABLE_SIZE = 4096;

void putLE(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void putId(std::vector<uint8_t>& out, const char* id) { out.insert(out.end(), id, id + 4); }

// One cycle of a sawtooth from its first eight harmonics, soft enough not to alias badly.
std::array<double, TABLE_SIZE + 1> sawTable() {
  std::array<double, TABLE_SIZE + 1> table{};
  for (size_t i = 0; i <= TABLE_SIZE; ++i) {
    double phase = static_cast<double>(i) / TABLE_SIZE;
    for (int h = 1; h <= 8; ++h) table[i] += std::sin(TWO_PI * h * phase) / h;
  }
  return table;
}

double lookup(const std::array<double, TABLE_SIZE + 1>& table, double phase) {
  double position = (phase - std::floor(phase)) * TABLE_SIZE;
  size_t index = static_cast<size_t>(position);
  double fraction = position - static_cast<double>(index);
  return table[index] + fraction * (table[index + 1] - table[index]);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: %s OUTPUT.WAV [SECONDS [CHANNELS]]\n", argv[0]);
    return 2;
  }
  const double seconds = argc > 2 ? std::atof(argv[2]) : 4.0;
  const uint16_t channels = static_cast<uint16_t>(argc > 3 ? std::atoi(argv[3]) : 2);
  if (seconds <= 0.0 || seconds > 3600.0 || (channels != 1 && channels != 2)) {
    std::fprintf(stderr, "%s: SECONDS must be up to 3600 and CHANNELS 1 or 2\n", argv[0]);
    return 2;
  }
  const uint32_t frames = static_cast<uint32_t>(RATE * seconds);
  const auto saw = sawTable();
  // A minor chord; each voice is two oscillators detuned apart, one for each side.
  const double voices[] = {110.0, 130.81, 164.81};
  const double detune[] = {0.997, 1.003};

  std::vector<uint8_t> data;
  data.reserve(static_cast<size_t>(frames) * channels * 2u);
  double lowLeft = 0.0;
  double lowRight = 0.0;
  for (uint32_t n = 0; n < frames; ++n) {
    double t = static_cast<double>(n) / RATE;
    double left = 0.0;
    double right = 0.0;
    for (int v = 0; v < 3; ++v) {
      // Each voice swells at its own slow rate, so the chord's balance keeps moving.
      double swell = 0.6 + 0.4 * std::sin(TWO_PI * (0.21 + 0.13 * v) * t + v);
      left += swell * lookup(saw, voices[v] * detune[0] * t);
      right += swell * lookup(saw, voices[v] * detune[1] * t);
    }
    // A one-pole low-pass whose cut-off sweeps between about 300 Hz and 3 kHz.
    double cutoff = 300.0 + 2700.0 * (0.5 + 0.5 * std::sin(TWO_PI * 0.25 * t));
    double k = 1.0 - std::exp(-TWO_PI * cutoff / RATE);
    lowLeft += k * (left - lowLeft);
    lowRight += k * (right - lowRight);
    // Short fades at both ends so the source itself does not click.
    double fade = std::min(1.0, std::min(t, seconds - t) / 0.05);
    double out[2] = {lowLeft, lowRight};
    if (channels == 1) out[0] = 0.5 * (lowLeft + lowRight);
    for (uint16_t c = 0; c < channels; ++c) {
      double scaled = std::clamp(out[c] * fade * 7000.0, -32767.0, 32767.0);
      putLE(data, static_cast<uint32_t>(static_cast<int32_t>(std::lround(scaled))), 2);
    }
  }

  std::vector<uint8_t> header;
  putId(header, "RIFF");
  putLE(header, 36u + static_cast<uint32_t>(data.size()), 4);
  putId(header, "WAVE");
  putId(header, "fmt ");
  putLE(header, 16, 4);
  putLE(header, 1, 2);  // PCM
  putLE(header, channels, 2);
  putLE(header, RATE, 4);
  putLE(header, RATE * channels * 2u, 4);
  putLE(header, channels * 2u, 2);
  putLE(header, 16, 2);
  putId(header, "data");
  putLE(header, static_cast<uint32_t>(data.size()), 4);

  std::ofstream file(argv[1], std::ios::binary);
  file.write(reinterpret_cast<const char*>(header.data()),
             static_cast<std::streamsize>(header.size()));
  file.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  file.close();
  if (!file) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
