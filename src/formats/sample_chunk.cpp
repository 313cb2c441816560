#include "formats/sample_chunk.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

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

// The file ended before the size it had when it was opened (it shrank while being read): the
// sample's array is cut to the frames that came.
void cutShort(WaveSample& sample, uint32_t frames, uint32_t trailingSamples) {
  SampleStore store;
  std::memcpy(store.reserve(frames, frames), sample.samples, frames * sizeof(int16_t));
  store.moveInto(sample, frames, trailingSamples);
}

// A chunk of this many bytes or more, of a stream that can be read at any place, is read by the
// threads of a pool, a block a task: each thread reads into a block of its own (the bytes are then
// still in its cache) and decodes it into its place in the sample. The tasks of the first section
// also bring the sample's fresh array into memory, a region each: the faults of its pages, in which
// the system clears them, cost more than the decoding, and would hold up every thread decoding
// into the same pages.
constexpr uint64_t SHARED_BYTES = uint64_t{8} << 20;
// Blocks read by one section: 64 MiB, within tens of milliseconds.
constexpr uint32_t SECTION_BLOCKS = 1024;
// A region's state: not yet claimed, being brought in, in memory.
constexpr uint8_t UNTOUCHED = 0;
constexpr uint8_t TOUCHING = 1;
constexpr uint8_t TOUCHED = 2;

}  // namespace

ChunkRead readSampleChunk(WaveSample& sample, platform::Stream& stream, uint32_t length,
                          const FrameFormat& format, uint32_t trailingSamples,
                          platform::WorkerPool* workers) {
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
  // Reads and decodes one block; false once the chunk is done.
  auto readBlock = [&] {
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
    return got == asked && result.frames < wanted;
  };
  bool going = readBlock();
  if (going && direct != nullptr && workers != nullptr && workers->threads() > 1 &&
      uint64_t{wanted} * frameBytes >= SHARED_BYTES && stream.readsAtAnyPlace()) {
    const uint64_t arrayBytes = (uint64_t{wanted} + trailingSamples) * sizeof(int16_t);
    const uint64_t regions = (arrayBytes - 1) / platform::TOUCH_REGION_BYTES + 1;
    // Each region is brought in once, by whoever claims it first: a task of its own, ahead of the
    // decoding, or a block's task that reaches it before. A block is decoded into a region only
    // once it is in.
    std::unique_ptr<std::atomic<uint8_t>[]> states(new std::atomic<uint8_t>[regions]);
    // The regions of the samples decoded so far are in memory already: they were written.
    const uint64_t written =
        (uint64_t{result.frames} * sizeof(int16_t) - 1) / platform::TOUCH_REGION_BYTES;
    for (uint64_t r = 0; r < regions; ++r) {
      states[r].store(r <= written ? TOUCHED : UNTOUCHED, std::memory_order_relaxed);
    }
    auto touch = [&](uint64_t region) {
      uint8_t expected = UNTOUCHED;
      if (states[region].compare_exchange_strong(expected, TOUCHING, std::memory_order_acquire)) {
        platform::touchZeroedRegion(direct, arrayBytes, region);
        states[region].store(TOUCHED, std::memory_order_release);
      }
    };
    auto awaitRegions = [&](uint64_t firstByte, uint64_t endByte) {
      for (uint64_t r = firstByte / platform::TOUCH_REGION_BYTES;
           r <= (endByte - 1) / platform::TOUCH_REGION_BYTES; ++r) {
        touch(r);
        while (states[r].load(std::memory_order_acquire) != TOUCHED) std::this_thread::yield();
      }
    };
    // The blocks after the first, each read at its place by a task into its thread's own block,
    // in sections of SECTION_BLOCKS.
    const uint32_t firstFrame = result.frames;
    const uint32_t restFrames = wanted - firstFrame;
    const uint32_t blockCount = (restFrames - 1) / blockFrames + 1;
    const uint32_t blockBytes = blockFrames * frameBytes;
    std::unique_ptr<uint8_t[]> blocks(new uint8_t[uint64_t{workers->threads()} * blockBytes]);
    std::unique_ptr<uint32_t[]> got(new uint32_t[blockCount]);  // bytes each block brought
    std::atomic<bool> ended{false};
    uint32_t blocksDone = 0;
    auto askedOf = [&](uint32_t i) {
      return std::min(blockFrames, restFrames - i * blockFrames) * frameBytes;
    };
    uint32_t regionTasks = static_cast<uint32_t>(regions);
    for (uint32_t sectionFirst = 0; sectionFirst < blockCount && !ended.load();
         sectionFirst += SECTION_BLOCKS) {
      const uint32_t sectionBlocks = std::min(SECTION_BLOCKS, blockCount - sectionFirst);
      workers->run(regionTasks + sectionBlocks, [&](uint32_t task, uint32_t thread) {
        if (task < regionTasks) {
          touch(task);
          return;
        }
        const uint32_t i = sectionFirst + (task - regionTasks);
        got[i] = 0;
        if (ended.load(std::memory_order_relaxed)) return;
        const uint32_t asked = askedOf(i);
        uint8_t* at = blocks.get() + uint64_t{thread} * blockBytes;
        got[i] = stream.readAt(uint64_t{i} * blockBytes, at, asked);
        if (got[i] < asked) ended.store(true, std::memory_order_relaxed);
        const uint32_t whole = got[i] / frameBytes;
        if (whole == 0) return;
        const uint64_t first = firstFrame + uint64_t{i} * blockFrames;
        awaitRegions(first * sizeof(int16_t), (first + whole) * sizeof(int16_t));
        decodeFrames(format, at, whole, direct + first);
      });
      regionTasks = 0;
      blocksDone = sectionFirst + sectionBlocks;
    }
    // What the blocks read in a row, up to the first that came short (a file that shrank while it
    // was read), counts, as it would have read block by block; the stream moves on by as much.
    uint32_t consumed = 0;
    for (uint32_t i = 0; i < blocksDone; ++i) {
      consumed += got[i];
      result.frames += got[i] / frameBytes;
      if (got[i] < askedOf(i)) break;
    }
    result.bytesRead += consumed;
    stream.skip(consumed);
    going = false;
  }
  while (going) going = readBlock();
  if (result.frames == 0) return result;
  if (!sizeKnown) {
    store.moveInto(sample, result.frames, trailingSamples);
  } else if (result.frames < wanted) {
    cutShort(sample, result.frames, trailingSamples);
  }
  return result;
}
