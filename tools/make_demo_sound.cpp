// Writes a short example source for `make demo`: a few seconds of a slowly evolving synthesized pad
// (detuned partials whose balance drifts, under a moving low-pass filter), as a 16-bit stereo
// 44.1 kHz WAV file. Everything is computed, nothing random, so every machine makes the same file.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <vector>

namespace {

constexpr uint32_t kRate = 44100;
constexpr double kSeconds = 4.0;
constexpr uint16_t kChannels = 2;

void putLE(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void putId(std::vector<uint8_t>& out, const char* id) { out.insert(out.end(), id, id + 4); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.WAV\n", argv[0]);
    return 2;
  }
  const uint32_t frames = static_cast<uint32_t>(kRate * kSeconds);
  const double twoPi = 2.0 * std::numbers::pi;
  // A minor chord of three voices, each two slightly detuned oscillators.
  const double voices[] = {110.0, 130.81, 164.81};
  const double detune[] = {0.997, 1.003};

  std::vector<uint8_t> data;
  data.reserve(frames * kChannels * 2u);
  double lowLeft = 0.0;
  double lowRight = 0.0;
  for (uint32_t n = 0; n < frames; ++n) {
    double t = static_cast<double>(n) / kRate;
    double left = 0.0;
    double right = 0.0;
    for (int v = 0; v < 3; ++v) {
      // Each voice swells at its own slow rate, so the chord's balance keeps moving.
      double swell = 0.6 + 0.4 * std::sin(twoPi * (0.21 + 0.13 * v) * t + v);
      for (int d = 0; d < 2; ++d) {
        double phase = voices[v] * detune[d] * t;
        // A band-limited-enough sawtooth from its first eight harmonics.
        double saw = 0.0;
        for (int h = 1; h <= 8; ++h) saw += std::sin(twoPi * h * phase) / h;
        (d == 0 ? left : right) += swell * saw;
      }
    }
    // A one-pole low-pass whose cut-off sweeps between about 300 Hz and 3 kHz.
    double cutoff = 300.0 + 2700.0 * (0.5 + 0.5 * std::sin(twoPi * 0.25 * t));
    double k = 1.0 - std::exp(-twoPi * cutoff / kRate);
    lowLeft += k * (left - lowLeft);
    lowRight += k * (right - lowRight);
    // Short fades at both ends so the source itself does not click.
    double fade = std::min(1.0, std::min(t, kSeconds - t) / 0.05);
    for (double value : {lowLeft, lowRight}) {
      double scaled = std::clamp(value * fade * 7000.0, -32767.0, 32767.0);
      putLE(data, static_cast<uint32_t>(static_cast<int32_t>(std::lround(scaled))), 2);
    }
  }

  std::vector<uint8_t> file;
  putId(file, "RIFF");
  putLE(file, 36u + static_cast<uint32_t>(data.size()), 4);
  putId(file, "WAVE");
  putId(file, "fmt ");
  putLE(file, 16, 4);
  putLE(file, 1, 2);  // PCM
  putLE(file, kChannels, 2);
  putLE(file, kRate, 4);
  putLE(file, kRate * kChannels * 2u, 4);
  putLE(file, kChannels * 2u, 2);
  putLE(file, 16, 2);
  putId(file, "data");
  putLE(file, static_cast<uint32_t>(data.size()), 4);
  file.insert(file.end(), data.begin(), data.end());

  std::ofstream out(argv[1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
