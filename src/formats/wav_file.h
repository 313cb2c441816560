// The WAV file: RIFF WAVE with PCM samples. Read: 8 or 16 bits, any number of channels, each frame
// averaged into one sample; when asked, also the wider data of studio files (24- and 32-bit PCM,
// IEEE floating point, WAVE_FORMAT_EXTENSIBLE). Written: mono, 16 bits.
//
//   offset  size  content
//   0       4     "RIFF"
//   4       4     length: the file's size less 8 (not used when reading)
//   8       4     "WAVE"
//   12      ...   chunks up to the physical end of the file, each:
//                   4   id
//                   4   length, unsigned 32-bit
//                   ... data, then one pad byte of 0 after data of odd length
//
//   "fmt "  0  format tag (1: PCM)        2  channel count     4  sample rate, Hz
//           8  byte rate (ignored)        12 block align (ignored)
//           14 bits per sample; 16 bytes at least, more are skipped
//           tag 3: IEEE floating point
//           tag 0xFFFE, WAVE_FORMAT_EXTENSIBLE, 40 bytes at least:
//           16 size of the extension, 22 at least     18 valid bits (ignored: values are read
//           20 channel mask (ignored)                    by their container, bits per sample)
//           24 the sub-format GUID: the format tag in its first two bytes, then the 14 bytes
//              00 00 00 00 10 00 80 00 00 AA 00 38 9B 71
//   "data"  the frames, one value of each channel in turn; 8-bit values unsigned (128 is
//           silence), wider ones signed; floating-point values 1.0 at full scale
//   "smpl"  a sampler's description of the sound, all fields 32-bit:
//           0  manufacturer               4  product           8  sample period, ns
//           12 MIDI unity note            16 pitch fraction, 2^-32 semitone
//           20 SMPTE format               24 SMPTE offset      28 loop count
//           32 bytes of sampler data after the loops
//           36 the loops, 24 bytes each: identifier, type (0: forward), first sample, last
//              sample (inclusive), fraction, play count (0: endless)
//           read: the unity note and its fraction, when the chunk has the first 20 bytes
//   other   skipped
//
// writeWav writes a 44-byte header ("fmt " of 16 bytes at offset 12, "data" at offset 36) and the
// samples; with loop points, a "smpl" chunk of one loop (60 bytes) after them. All numbers are
// little-endian.
#ifndef LOOPMIX_FORMATS_WAV_FILE_H_
#define LOOPMIX_FORMATS_WAV_FILE_H_

#include <cstdint>

#include "platform/machine.h"
#include "platform/stream.h"
#include "sample/wave_sample.h"

inline constexpr char WAV_RIFF_ID[] = "RIFF";
inline constexpr char WAV_FORM[] = "WAVE";
inline constexpr char WAV_FMT_ID[] = "fmt ";
inline constexpr char WAV_DATA_ID[] = "data";
inline constexpr char WAV_SAMPLER_ID[] = "smpl";
inline constexpr uint32_t WAV_HEADER_SIZE = 12;       // "RIFF", length, "WAVE"
inline constexpr uint32_t WAV_CHUNK_HEADER_SIZE = 8;  // id and length
inline constexpr uint32_t WAV_FMT_SIZE = 16;          // the fields of "fmt " that are read
inline constexpr uint16_t WAV_FORMAT_PCM = 1;
inline constexpr uint16_t WAV_FORMAT_FLOAT = 3;
inline constexpr uint16_t WAV_FORMAT_EXTENSIBLE = 0xFFFE;
inline constexpr uint32_t WAV_EXTENSIBLE_FMT_SIZE = 40;  // the fields and an extension of 22
inline constexpr uint16_t WAV_EXTENSION_SIZE = 22;
inline constexpr uint32_t WAV_SAMPLES_OFFSET = 44;     // where writeWav puts the samples
inline constexpr uint32_t WAV_SAMPLER_PITCH_END = 20;  // "smpl" up to its pitch fraction, as read
inline constexpr uint32_t WAV_SAMPLER_SIZE = 36 + 24;  // "smpl" of one loop, as written

// The data a WAV source may hold.
enum class WavFormats {
  // PCM of 8 or 16 bits: only format tag 1; "data" of other sizes is skipped.
  PCM_8_16,
  // Also PCM of 24 and 32 bits, IEEE floating point of 32 and 64 bits (tag 3), and
  // WAVE_FORMAT_EXTENSIBLE whose sub-format is one of these or PCM of 8 or 16 bits. An
  // EXTENSIBLE "fmt " without its whole extension, or of another sub-format, makes the file
  // unreadable as another tag does; data of other sizes is skipped.
  WIDE
};

// Whether a WAV loop says where it loops. Samplers that read WAV files take the loop from a "smpl"
// chunk; without one they play the file once or loop all of it, the closing sample too.
enum class WavLoopPoints {
  NONE,          // the header and the samples alone
  SAMPLER_CHUNK  // and a "smpl" chunk of one endless forward loop: every sample but the last
};

// Reads the chunks up to the physical end of the file, whatever the RIFF length says. Each "fmt "
// chunk sets the period from its rate and the layout of the "data" chunks after it. A "data" chunk
// of 8 or 16 bits after a "fmt " of one or more channels replaces the samples with its whole
// frames, those that are in the file also when its length runs past the end, if it has one; any
// other "data" chunk, and any other chunk, is skipped forward by its unsigned length. After a chunk
// of odd length one byte of 0 is passed as the pad; any other byte begins the next chunk.
// A "smpl" chunk with its unity note sets the sample's pitch; the last such chunk decides.
// Returns 0 when the file is not a RIFF WAVE file (the sample untouched), at once for a "fmt "
// chunk whose format tag is not 1, shorter than 16 bytes or cut short by the end of the file;
// otherwise, at the end of the file, 1 when a "data" chunk brought samples and 0 when none did.
int readWav(WaveSample& sample, platform::Stream& stream);
// The same, with a long data chunk read on the machine's threads (sample_chunk.h).
int readWav(WaveSample& sample, platform::Stream& stream, const platform::Machine& machine);
// The same, taking the formats given: with WavFormats::WIDE, format tags 3 and 0xFFFE are no
// longer refused, and wider data is decoded as frame_format.h says. With a foldSize, a long "data"
// chunk may come folded onto that many places (readSampleChunk).
int readWav(WaveSample& sample, platform::Stream& stream, const platform::Machine& machine,
            WavFormats formats, uint32_t foldSize = 0);

// Writes the sample as mono 16-bit PCM at the rate of its period. Returns 1, or 0 when a write
// failed.
int writeWav(const WaveSample& sample, platform::Stream& stream);
// The same, with a "smpl" chunk when asked: the sample period of the written rate, the sample's
// pitch, one loop from sample 0 to the one before the last. The last sample of a finished loop
// repeats the first, so that the file played through ends where it began; a sampler that jumps
// back after it would play that sample twice. A sample of fewer than two samples has no such loop,
// and gets no chunk.
int writeWav(const WaveSample& sample, platform::Stream& stream, WavLoopPoints loopPoints);

#endif  // LOOPMIX_FORMATS_WAV_FILE_H_
