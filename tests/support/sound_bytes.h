// The bytes of small sound files built field by field from their layouts (not from the program's
// own constants, so that a wrong constant cannot hide itself), the helpers that cut, change or
// shrink a good file, and whole files read and written. The tests and the fuzz seed writer share
// them, so nothing here needs GoogleTest. Each "the file ends inside a chunk" rule is a three-line
// test:
//
//   Bytes good = wavFile({fmtChunk(1, 1, 8000, 16), chunk("data", le16s({1, 2, 3}))});
//   platform::MemoryStream stream(cutTo(good, good.size() - 1));
//   EXPECT_EQ(readWav(sample, stream), 1);
#ifndef LOOPMIX_TESTS_SUPPORT_SOUND_BYTES_H_
#define LOOPMIX_TESTS_SUPPORT_SOUND_BYTES_H_

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

using Bytes = std::vector<uint8_t>;

// The characters of text as bytes: an id such as "RIFF", or any text; and bytes as text, as a
// test's directory and the program's output hold them.
Bytes bytesOf(std::string_view text);
std::string text(const Bytes& bytes);

// Numbers as little-endian bytes.
Bytes le16(uint16_t value);
Bytes le32(uint32_t value);
Bytes le16s(std::initializer_list<int16_t> values);
Bytes le16s(const std::vector<int16_t>& values);
Bytes le32s(const std::vector<int32_t>& values);
// Each value's low 24 bits, three bytes a value; and IEEE values of single and double precision.
Bytes le24s(const std::vector<int32_t>& values);
Bytes floats32(const std::vector<float>& values);
Bytes floats64(const std::vector<double>& values);

// The parts one after the other.
Bytes join(std::initializer_list<Bytes> parts);

// A chunk: the 4-byte id, the length of data, data. The second form gives a length field of its
// own, which need not match the data.
Bytes chunk(std::string_view id, const Bytes& data);
Bytes chunk(std::string_view id, uint32_t length, const Bytes& data);

// A good file made bad: its first size bytes; without its last count bytes; with the bytes at
// offset replaced by a number or by other bytes.
Bytes cutTo(const Bytes& bytes, size_t size);
Bytes shrunkBy(const Bytes& bytes, size_t count);
Bytes changed16(const Bytes& bytes, size_t offset, uint16_t value);
Bytes changed32(const Bytes& bytes, size_t offset, uint32_t value);
Bytes changed(const Bytes& bytes, size_t offset, const Bytes& replacement);

// "RIFF", the length of all that follows it, "WAVE", then the chunks as they are.
Bytes wavFile(std::initializer_list<Bytes> chunks);

// The 16 bytes of "fmt " fields: format tag, channels, rate, byte rate, block align (both derived
// from the others), bits per sample. fmtChunk puts them in a chunk of 16 bytes.
Bytes fmtFields(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits);
Bytes fmtChunk(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits);

// The 40 bytes of a WAVE_FORMAT_EXTENSIBLE "fmt ": the 16 bytes of fields with the tag 0xFFFE, the
// extension's size (22), the valid bits, a channel mask of 0, and the sub-format GUID of the given
// format tag (1 PCM, 3 IEEE float): the tag in two bytes, then 00 00 00 00 10 00 80 00 00 AA 00 38
// 9B 71. extensibleFmtChunk puts them in a chunk of 40 bytes.
Bytes extensibleFmtFields(uint16_t subFormat, uint16_t channels, uint32_t rate, uint16_t bits,
                          uint16_t validBits);
Bytes extensibleFmtChunk(uint16_t subFormat, uint16_t channels, uint32_t rate, uint16_t bits,
                         uint16_t validBits);

// A "smpl" chunk of one loop: no manufacturer or product, the sample period in nanoseconds, the
// MIDI unity note and its fraction, no SMPTE time, one loop and no sampler data; then the loop:
// identifier 0, forward, from sample first to sample last (inclusive), no fraction, endless.
Bytes samplerChunk(uint32_t periodNs, uint32_t note, uint32_t fraction, uint32_t first,
                   uint32_t last);

// "EPS ", "WAVE", then the chunks as they are.
Bytes ewsFile(std::initializer_list<Bytes> chunks);

// A "PARM" chunk of length 278 holding words.
Bytes parmChunk(const std::vector<uint16_t>& words);

// 139 words of which word k is first + k: every word of a block read from it can be told apart.
std::vector<uint16_t> countingWords(uint16_t first);

// "TAPE", 4 * the number of records, the records.
Bytes tapeFile(const std::vector<int32_t>& records);

// The bytes of a mono 16-bit WAV file of samples at rate, as a test's directory holds them.
std::string monoWav(const std::vector<int16_t>& samples, uint32_t rate = 22050);

// The whole content of the file at path, or nothing when it cannot be read; and a file written
// whole (replacing one of that name), false when that cannot be done.
std::optional<Bytes> readFileBytes(const std::string& path);
bool writeFileBytes(const std::string& path, const Bytes& bytes);

}  // namespace test_support

#endif  // LOOPMIX_TESTS_SUPPORT_SOUND_BYTES_H_
