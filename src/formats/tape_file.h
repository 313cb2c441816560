// The TAPE file: the finished mix on its way from the mix stage to the finish stage (TEMP.TAP).
//
//   offset  size        content
//   0       4           "TAPE"
//   4       4           length: the bytes of records that follow, 4 * the number of records
//   8       4 a record  one signed 32-bit mix cell a record
//
// The records begin at the loop start and wrap around: record k is cell (loopStart + k) % size.
// All numbers are little-endian.
#ifndef LOOPMIX_FORMATS_TAPE_FILE_H_
#define LOOPMIX_FORMATS_TAPE_FILE_H_

#include <cstdint>

#include "platform/machine.h"
#include "platform/stream.h"
#include "sample/wave_sample.h"

inline constexpr char TAPE_MAGIC[] = "TAPE";
inline constexpr uint32_t TAPE_HEADER_SIZE = 8;  // magic and length
inline constexpr uint32_t TAPE_RECORD_SIZE = 4;

// The results of readTape.
inline constexpr int TAPE_NOT_TAPE = 0;  // the file does not begin with "TAPE"
inline constexpr int TAPE_WHOLE = 1;     // every record that the length field promises was read
inline constexpr int TAPE_SHORT = 2;     // the file ends before the records its length promises

// Writes the header and the size cells (at least 1) rotated to begin at loopStart (below size).
// Returns 1, or 0 when a write failed.
int writeTapeCells(const int32_t* cells, uint32_t size, uint32_t loopStart,
                   platform::Stream& stream);

// Reads n - 1 = length / 4 records, never a byte after them, into a sample of n samples: sample k
// is the upper 16 bits of record k (the record shifted right by 16), and the closing sample n - 1
// is a copy of sample 0. Sets the loop mode to LOOP_MODE_FORWARD, the loop start to sample 0 and
// the loop end to sample n - 1; allocate sets the sample start and end the same way. Every other
// parameter word stays.
//
// Returns TAPE_WHOLE when every record that the length field promises is there. TAPE_NOT_TAPE
// for a file that does not begin with "TAPE": the sample is untouched. TAPE_SHORT for a file
// shorter than the 8 + 4 * (length / 4) bytes it promises: with not one whole record in it the
// sample is untouched; otherwise the sample gets only the records that are there, then its closing
// sample and the loop, and nothing is made up for the missing ones. A caller that needs the whole
// mix takes anything but TAPE_WHOLE as a failure.
int readTape(WaveSample& sample, platform::Stream& stream);
// The same, with a long file's records read on the machine's threads (sample_chunk.h).
int readTape(WaveSample& sample, platform::Stream& stream, const platform::Machine& machine);

#endif  // LOOPMIX_FORMATS_TAPE_FILE_H_
