// The real programs that our sound files are checked against: sox writes WAV files as editors and
// recorders do, and libsndfile decodes them, and ours, as players do. Both are test-only peers. A
// test that needs one asks first and skips with a message when it is missing:
//
//   if (!soxAvailable()) GTEST_SKIP() << SOX_MISSING;
#ifndef LOOPMIX_TESTS_SUPPORT_SOUND_PEERS_H_
#define LOOPMIX_TESTS_SUPPORT_SOUND_PEERS_H_

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

inline constexpr const char* SOX_MISSING = "sox is not on PATH (Debian package sox)";
inline constexpr const char* LIBSNDFILE_MISSING =
    "built without libsndfile (Debian package libsndfile1-dev)";

// True when a program named sox is found on PATH.
bool soxAvailable();

// Runs sox with the arguments (a shell command line); true when it exits with status 0. What it
// prints goes nowhere.
bool runSox(const std::string& arguments);

// Runs sox with the arguments, which name "-" as the output, into a pipe whose bytes go to the
// file at path: sox cannot go back to fix the header, as when its output goes to another program.
bool runSoxIntoPipe(const std::string& arguments, const std::string& path);

enum class PeerEncoding { UNSIGNED_8, SIGNED_16, SIGNED_24, SIGNED_32, FLOAT_32, FLOAT_64, OTHER };

// A sound as libsndfile decodes it.
struct PeerSound {
  bool opened = false;  // false when libsndfile could not open the file
  bool wav = false;     // a WAV file, as opposed to another container
  PeerEncoding encoding = PeerEncoding::OTHER;
  int channels = 0;
  int sampleRate = 0;
  // The frames, channel by channel, as 16-bit values: 8-bit values come as (byte - 128) * 256.
  std::vector<int16_t> frames;
  // The same frames at full precision: integer data as 32-bit values, a b-bit value v as
  // v * 2^(32 - b); floating-point data (only) as the stored values, unscaled.
  std::vector<int32_t> wideFrames;
  std::vector<double> realFrames;
};

// True when the tests were built with libsndfile.
bool libsndfileAvailable();

// What libsndfile makes of the file at path.
PeerSound decodeWithLibsndfile(const std::string& path);

// The mono samples that the program's /W makes of a sound of wider data, worked out here on its
// own from the full-precision frames: the mean of each frame's values (integers: their sum
// truncated by the channel count, in steps of the stored size; floating point: in double
// precision, a NaN counting as 0), scaled to 16-bit steps, rounded to the nearest with halves
// upward and held within -32768..32767. bits is the stored size of integer values.
std::vector<int16_t> averagedWide(const PeerSound& sound, int bits);

// A sampler's loop as libsndfile's instrument command (SFC_GET_INSTRUMENT) gives it. Its end is
// one past the loop's last sample: libsndfile adds one to the inclusive end of a "smpl" loop.
struct PeerLoop {
  bool forward = false;
  uint32_t start = 0;
  uint32_t end = 0;
  uint32_t playCount = 0;  // 0: endless
};

struct PeerInstrument {
  bool found = false;  // false when the file could not be opened or has no instrument
  int baseNote = 0;    // the MIDI unity note
  int detune = 0;      // the pitch fraction in cents
  std::vector<PeerLoop> loops;
};

PeerInstrument instrumentWithLibsndfile(const std::string& path);

}  // namespace test_support

#endif  // LOOPMIX_TESTS_SUPPORT_SOUND_PEERS_H_
