// readSampleChunk: the one place where the samples of a file are read, for the WAV "data", the EWS
// "BODY" and the TAPE records alike. The stream is read in blocks of about 64 KiB and each block is
// decoded straight into the sample array.
//
// Nothing is invented past the end of the file: the sample receives only the whole frames that are
// really there, however many the chunk's length promises. When the stream knows how many bytes are
// left (a file), the array is sized from that before it is allocated; when it does not (a pipe),
// the frames are gathered in storage that grows as they arrive and are then moved into the sample.
// A chunk without one whole frame in it leaves the sample as it was: nothing is allocated.
#ifndef LOOPMIX_FORMATS_SAMPLE_CHUNK_H_
#define LOOPMIX_FORMATS_SAMPLE_CHUNK_H_

#include <cstdint>

#include "formats/frame_format.h"
#include "platform/machine.h"
#include "platform/stream.h"
#include "sample/wave_sample.h"

struct ChunkRead {
  uint32_t frames;  // whole frames read, and samples given to the sample
  // Bytes taken from the stream: the whole frames, and from a stream of unknown size also the
  // part of a frame that the end of the file cut off.
  uint32_t bytesRead;
};

// Reads the frames of a chunk of length bytes from the stream's position: at most
// length / frameBytes of them, never more than are there. When at least one frame was read, the
// sample gets an array of frames + trailingSamples samples through allocate, the decoded frames
// first and zeros after them; otherwise the sample is untouched. Reads nothing beyond the chunk's
// whole frames; the caller skips what is left of the chunk. trailingSamples is 0 or 1.
// On a machine of several threads, a long chunk of a stream that can be read at any place is read
// and decoded by the threads at once; the frames are decoded by the kernels its vector units
// allow. The samples come out the same every way.
// With a foldSize, a chunk of a stream of known size that holds at least twice as many frames is
// folded onto foldSize places as it is read (WaveSample::allocateFold), never held whole: the
// sample gets the fold of the frames that are there, and no samples (trailingSamples is then 0).
ChunkRead readSampleChunk(WaveSample& sample, platform::Stream& stream, uint32_t length,
                          const FrameFormat& format, uint32_t trailingSamples = 0,
                          const platform::Machine& machine = {}, uint32_t foldSize = 0);

#endif  // LOOPMIX_FORMATS_SAMPLE_CHUNK_H_
