#include "formats/sample_chunk.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/memory.h"

namespace {

constexpr uint32_t BLOCK_BYTES = 64 * 1024;

// Samples gathered before their number is known: one block that doubles when it is full, up to
// the number the chunk promises.
class SampleStore {
 public:
  SampleStore() = default;
  ~SampleStore() { platform::releaseBlock(samples_); }
  SampleStore(const SampleStore&) = delete;
  SampleStore& operator=(const SampleStore&) = delete;

  // Room for count samples in all (count <= limit); the samples held so far stay.
  int16_t* reserve(uint32_t count, uint32_t limit) {
    if (count <= capacity_) return samples_;
    uint32_t capacity = static_cast<uint32_t>(
        std::min<uint64_t>(std::max<uint64_t>(count, 2ull * capacity_), limit));
    void* block = platform::allocateZeroed(capacity, sizeof(int16_t));
    if (block == nullptr) platform::refuseMemory();
    if (capacity_ > 0) std::memcpy(block, samples_, capacity_ * sizeof(int16_t));
    platform::releaseBlock(samples_);
    samples_ = static_cast<int16_t*>(block);
    capacity_ = capacity;
    return samples_;
  }

  // Gives the sample the first count samples held, then trailing zero samples.
  void moveInto(WaveSample& sample, uint32_t count, uint32_t trailing) {
    sample.allocate(count + trailing);
    std::memcpy(sample.samples, samples_, count * sizeof(int16_t));
  }

 private:
  int16_t* samples_ = nullptr;
  uint32_t capacity_ = 0;
};

}  // namespace

ChunkRead readSampleChunk(WaveSample& sample, platform::Stream& stream, uint32_t length,
                          const FrameFormat& format, uint32_t trailingSamples) {
  const uint32_t frameBytes = format.frameBytes();
  const uint64_t remaining = stream.remaining();
  const bool sizeKnown = remaining != platform::Stream::UNKNOWN_SIZE;
  uint32_t wanted = length / frameBytes;
  if (sizeKnown) wanted = static_cast<uint32_t>(std::min<uint64_t>(wanted, remaining / frameBytes));
  ChunkRead result{0, 0};
  if (wanted == 0) return result;

  // A block holds whole frames, at least one even when a frame is larger than 64 KiB.
  const uint32_t blockFrames = std::max(1u, BLOCK_BYTES / frameBytes);
  std::unique_ptr<uint8_t[]> block(new uint8_t[std::min(wanted, blockFrames) * frameBytes]);
  SampleStore store;
  int16_t* direct = nullptr;  // the sample's own array, once allocated for a known size
  while (result.frames < wanted) {
    const uint32_t asked = std::min(wanted - result.frames, blockFrames) * frameBytes;
    const uint32_t got = stream.read(block.get(), asked);
    result.bytesRead += got;
    const uint32_t whole = got / frameBytes;
    if (whole > 0) {
      int16_t* out;
      if (sizeKnown) {
        // Allocated only now that a whole frame is in hand, so that a chunk without one leaves
        // the earlier samples.
        if (direct == nullptr) {
          sample.allocate(wanted + trailingSamples);
          direct = sample.samples;
        }
        out = direct + result.frames;
      } else {
        out = store.reserve(result.frames + whole, wanted) + result.frames;
      }
      decodeFrames(format, block.get(), whole, out);
      result.frames += whole;
    }
    if (got < asked) break;
  }
  if (result.frames == 0) return result;
  if (!sizeKnown) {
    store.moveInto(sample, result.frames, trailingSamples);
  } else if (result.frames < wanted) {
    // The file ended before the size it had when it was opened (it shrank while being read): the
    // array is cut to the frames that came.
    std::memcpy(store.reserve(result.frames, result.frames), direct,
                result.frames * sizeof(int16_t));
    store.moveInto(sample, result.frames, trailingSamples);
  }
  return result;
}
