// The EWS file: a sampler's wave-sample file, the whole parameter block beside 16-bit samples.
//
//   offset  size    content
//   0       4       "EPS " (the fourth byte a blank)
//   4       4       "WAVE"
//   8       ...     chunks up to the end of the file, each:
//                     4   id
//                     4   length, unsigned 32-bit
//                     ... data; the next chunk follows at once, with no pad byte
//
//   "PARM"  the 139 parameter words, word 0 first (278 bytes)
//   "BODY"  signed 16-bit samples, sample 0 first; length / 2 of them
//   other   skipped when read, never written
//
// writeEws writes the header, "PARM" with length 278 at offset 8 and "BODY" at offset 294: a file
// of 302 + 2 * n bytes for n samples. All numbers are little-endian.
#ifndef LOOPMIX_FORMATS_EWS_FILE_H_
#define LOOPMIX_FORMATS_EWS_FILE_H_

#include <cstdint>

#include "platform/machine.h"
#include "platform/stream.h"
#include "sample/wave_sample.h"

inline constexpr char EWS_MAGIC[] = "EPS ";
inline constexpr char EWS_FORM[] = "WAVE";
inline constexpr char EWS_PARM_ID[] = "PARM";
inline constexpr char EWS_BODY_ID[] = "BODY";
inline constexpr uint32_t EWS_HEADER_SIZE = 8;               // magic and form
inline constexpr uint32_t EWS_CHUNK_HEADER_SIZE = 8;         // id and length
inline constexpr uint32_t EWS_PARM_SIZE = 2u * PARAM_COUNT;  // 278
inline constexpr uint32_t EWS_BODY_OFFSET = EWS_HEADER_SIZE + EWS_CHUNK_HEADER_SIZE + EWS_PARM_SIZE;
inline constexpr uint32_t EWS_SAMPLES_OFFSET = EWS_BODY_OFFSET + EWS_CHUNK_HEADER_SIZE;  // 302

// Reads the chunks up to the physical end of the file. Each "PARM" chunk replaces the parameter
// words, read as exactly 139 words whatever its length field says (the next header follows them).
// Each "BODY" chunk with at least one whole sample replaces the samples through allocate, and the
// next header follows its whole samples (a lone odd byte begins it). Any other chunk is skipped
// forward by its unsigned length. Nothing is made up past the end of the file: a "PARM" cut short
// changes only its whole words, a "BODY" whose length runs past the end brings the whole samples
// that are there. Returns 1 when a "BODY" chunk brought samples, else 0 (also for a wrong header,
// which leaves the sample untouched).
int readEws(WaveSample& sample, platform::Stream& stream);
// The same, with a long "BODY" chunk read on the machine's threads (sample_chunk.h), and with a
// foldSize, perhaps folded onto that many places (readSampleChunk).
int readEws(WaveSample& sample, platform::Stream& stream, const platform::Machine& machine,
            uint32_t foldSize = 0);

// Writes the sample as laid out above. Returns 1, or 0 when a write failed.
int writeEws(const WaveSample& sample, platform::Stream& stream);

#endif  // LOOPMIX_FORMATS_EWS_FILE_H_
