#include "formats/sample_chunk.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

#include "platform/fresh_memory.h"
#include "platform/memory.h"
#include "platform/scratch_block.h"
#include "platform/worker_pool.h"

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
    void* block = platform::allocateNeeded(capacity, sizeof(int16_t));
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

// Adds count samples, the first of them sample number first of the sound, into the fold of
// size places, each at its place modulo size, widened with its sign and modulo 2^32.
void addToFold(uint32_t* fold, uint32_t size, uint64_t first, const int16_t* samples,
               uint32_t count) {
  uint32_t place = static_cast<uint32_t>(first % size);
  while (count > 0) {
    const uint32_t run = std::min(count, size - place);
    uint32_t* to = fold + place;
    for (uint32_t i = 0; i < run; ++i) to[i] += static_cast<uint32_t>(int32_t{samples[i]});
    samples += run;
    count -= run;
    place = 0;
  }
}

// A chunk of a stream that can be read at any place is read by the threads of the machine when
// that pays (machine.h's rule, a byte read and decoded a quarter of a unit), a block a task: each
// thread reads into a block of its own (the bytes are then still in its cache) and decodes it into
// its place in the sample. The tasks of the first section also bring the sample's fresh array
// into memory, a region each (fresh_memory.h), ahead of the decoding into it.
// Blocks read by one section: 64 MiB, within tens of milliseconds.
constexpr uint32_t SECTION_BLOCKS = 1024;

// The regions of the sample's fresh array, each brought in once, by whoever claims it first: a
// task of its own, ahead of the decoding, or a block's task that reaches it before. A block is
// decoded into a region only once it is in.
class FreshRegions {
 public:
  // The regions of bytes bytes of block, those that the first writtenBytes cover in memory already.
  FreshRegions(int16_t* block, uint64_t bytes, uint64_t writtenBytes)
      : block_(block),
        bytes_(bytes),
        count_(platform::touchRegions(bytes)),
        states_(new std::atomic<uint8_t>[static_cast<size_t>(count_)]) {
    const uint64_t written = platform::touchRegions(writtenBytes);
    for (uint64_t r = 0; r < count_; ++r) {
      state(r).store(r < written ? IN_MEMORY : UNTOUCHED, std::memory_order_relaxed);
    }
  }

  uint64_t count() const { return count_; }

  // Brings the region in, unless another thread has claimed it.
  void touch(uint64_t region) {
    uint8_t expected = UNTOUCHED;
    if (state(region).compare_exchange_strong(expected, TOUCHING, std::memory_order_acquire)) {
      platform::touchZeroedRegion(block_, bytes_, region);
      state(region).store(IN_MEMORY, std::memory_order_release);
    }
  }

  // Returns once the regions of the bytes from firstByte on below endByte are in memory.
  void await(uint64_t firstByte, uint64_t endByte) {
    for (uint64_t r = firstByte / platform::TOUCH_REGION_BYTES;
         r <= (endByte - 1) / platform::TOUCH_REGION_BYTES; ++r) {
      touch(r);
      while (state(r).load(std::memory_order_acquire) != IN_MEMORY) platform::yieldThread();
    }
  }

 private:
  // A region of a block in memory, whose count fits the address space.
  std::atomic<uint8_t>& state(uint64_t region) { return states_[static_cast<size_t>(region)]; }

  static constexpr uint8_t UNTOUCHED = 0;
  static constexpr uint8_t TOUCHING = 1;
  static constexpr uint8_t IN_MEMORY = 2;

  int16_t* block_;
  uint64_t bytes_;
  uint64_t count_;
  std::unique_ptr<std::atomic<uint8_t>[]> states_;
};

// One chunk's reading: block after block on the calling thread, or after the first block the rest
// by the threads at once.
class ChunkReader {
 public:
  ChunkReader(WaveSample& sample, platform::Stream& stream, uint32_t length,
              const FrameFormat& format, uint32_t trailingSamples, const platform::Machine& machine,
              uint32_t foldSize)
      : sample_(sample),
        stream_(stream),
        format_(format),
        kernels_(frameKernels(machine.vectors)),
        machine_(machine),
        trailingSamples_(trailingSamples),
        frameBytes_(format.frameBytes()),
        sizeKnown_(stream.remaining() != platform::Stream::UNKNOWN_SIZE),
        wanted_(framesWanted(length, stream.remaining(), frameBytes_, sizeKnown_)),
        // A block holds whole frames, at least one even when a frame is larger than 64 KiB.
        blockFrames_(std::max(1u, BLOCK_BYTES / frameBytes_)),
        // Folded only where the fold takes less memory than the samples would.
        foldSize_(sizeKnown_ && trailingSamples == 0 && foldSize > 0 &&
                          uint64_t{wanted_} >= 2 * uint64_t{foldSize}
                      ? foldSize
                      : 0) {}

  ChunkRead read() {
    if (wanted_ == 0) return result_;
    block_.reset(new uint8_t[std::min(wanted_, blockFrames_) * frameBytes_]);
    bool going = readBlock();
    if (going && (direct_ != nullptr || fold_ != nullptr) && stream_.readsAtAnyPlace() &&
        machine_.shares(wanted_ / blockFrames_,
                        uint64_t{wanted_} * frameBytes_ / platform::ADDITIONS_PER_UNIT)) {
      if (fold_ != nullptr) {
        going = !readRestFolded();
      } else {
        // The first block is decoded, and the threads read into blocks of their own: its memory,
        // and whatever else the reading before freed, goes back before the sample fills.
        block_.reset();
        platform::returnFreedMemory();
        readRestAtOnce();
        going = false;
      }
    }
    while (going) going = readBlock();
    if (result_.frames == 0) return result_;
    if (fold_ != nullptr) {
      if (result_.frames < wanted_) sample_.cutFold(result_.frames);
    } else if (!sizeKnown_) {
      store_.moveInto(sample_, result_.frames, trailingSamples_);
    } else if (result_.frames < wanted_) {
      cutShort(sample_, result_.frames, trailingSamples_);
    }
    return result_;
  }

 private:
  static uint32_t framesWanted(uint32_t length, uint64_t remaining, uint32_t frameBytes,
                               bool sizeKnown) {
    uint32_t wanted = length / frameBytes;
    return sizeKnown ? static_cast<uint32_t>(std::min<uint64_t>(wanted, remaining / frameBytes))
                     : wanted;
  }

  // Reads and decodes one block; false once the chunk is done.
  bool readBlock() {
    const uint32_t asked = std::min(wanted_ - result_.frames, blockFrames_) * frameBytes_;
    const uint32_t got = stream_.read(block_.get(), asked);
    result_.bytesRead += got;
    const uint32_t whole = got / frameBytes_;
    if (whole > 0 && foldSize_ > 0) {
      if (fold_ == nullptr) {
        sample_.allocateFold(foldSize_, wanted_);
        fold_ = sample_.fold;
        decoded_.reset(new int16_t[std::min(wanted_, blockFrames_)]);
      }
      decodeFrames(format_, block_.get(), whole, decoded_.get(), kernels_);
      addToFold(fold_, foldSize_, result_.frames, decoded_.get(), whole);
      result_.frames += whole;
    } else if (whole > 0) {
      int16_t* out;
      if (sizeKnown_) {
        // Allocated only now that a whole frame is in hand, so that a chunk without one leaves
        // the earlier samples.
        if (direct_ == nullptr) {
          sample_.allocate(wanted_ + trailingSamples_);
          direct_ = sample_.samples;
        }
        out = direct_ + result_.frames;
      } else {
        out = store_.reserve(result_.frames + whole, wanted_) + result_.frames;
      }
      decodeFrames(format_, block_.get(), whole, out, kernels_);
      result_.frames += whole;
    }
    return got == asked && result_.frames < wanted_;
  }

  // The frames after the first block, read at their places by the threads and folded as they come,
  // so that the sound's samples are never held: where every thread can have a fold of its own at
  // an eighth of the samples' memory, a block a task onto the thread's fold, the folds added up at
  // the end; else the fold's places in pieces of a block, a task reading every lap of its piece.
  // A block that comes short (a file that shrank while it was read) leaves the blocks after it
  // unknown: the fold then holds the first block alone again. False then, and where neither way
  // shares the work out: the blocks go one by one from the first block on, up to the end that the
  // file has.
  bool readRestFolded() {
    const uint32_t size = foldSize_;
    const uint32_t threads = machine_.threads();
    const uint32_t firstFrame = result_.frames;
    const uint32_t blockBytes = blockFrames_ * frameBytes_;
    const bool ownFolds =
        uint64_t{threads} * size * sizeof(uint32_t) <= uint64_t{wanted_} * sizeof(int16_t) / 8;
    const uint32_t pieces = (size - 1) / blockFrames_ + 1;
    if (!ownFolds && pieces < 2) return false;
    // Each thread's block of bytes, its samples decoded and its own fold, in one block brought in
    // before the threads start: fresh pages that they all faulted in at once would keep them
    // waiting on each other for the system's lock of the pages.
    constexpr uint32_t LINE = 64;
    const uint32_t bytesPart = (blockBytes + LINE - 1) / LINE * LINE;
    const uint32_t samplesPart =
        static_cast<uint32_t>((blockFrames_ * sizeof(int16_t) + LINE - 1) / LINE * LINE);
    const uint32_t threadBytes = bytesPart + samplesPart + (ownFolds ? size * 4 : 0);
    platform::ThreadScratch<uint8_t> scratch(machine_, threadBytes);
    platform::bringIn(scratch.of(0), uint64_t{machine_.threads()} * threadBytes, machine_);
    auto ownFold = [&](uint32_t thread) {
      return reinterpret_cast<uint32_t*>(scratch.of(thread) + bytesPart + samplesPart);
    };
    std::atomic<bool> ended{false};
    // Frames first..end of the sound (past the first block), read and decoded into the thread's
    // own blocks; the frames decoded, or none once a read came short.
    auto readFrames = [&](uint64_t first, uint64_t end, uint32_t thread) -> int16_t* {
      if (ended.load(std::memory_order_relaxed)) return nullptr;
      const uint32_t asked = static_cast<uint32_t>(end - first) * frameBytes_;
      uint8_t* at = scratch.of(thread);
      if (stream_.readAt((first - firstFrame) * frameBytes_, at, asked) < asked) {
        ended.store(true, std::memory_order_relaxed);
        return nullptr;
      }
      int16_t* out = reinterpret_cast<int16_t*>(at + bytesPart);
      decodeFrames(format_, at, static_cast<uint32_t>(end - first), out, kernels_);
      return out;
    };
    if (ownFolds) {
      const uint32_t restFrames = wanted_ - firstFrame;
      const uint32_t blockCount = (restFrames - 1) / blockFrames_ + 1;
      for (uint32_t sectionFirst = 0; sectionFirst < blockCount && !ended.load();
           sectionFirst += SECTION_BLOCKS) {
        const uint32_t sectionBlocks = std::min(SECTION_BLOCKS, blockCount - sectionFirst);
        machine_.workers->run(sectionBlocks, [&](uint32_t task, uint32_t thread) {
          const uint64_t first = firstFrame + uint64_t{sectionFirst + task} * blockFrames_;
          const uint64_t end = std::min<uint64_t>(wanted_, first + blockFrames_);
          const int16_t* samples = readFrames(first, end, thread);
          if (samples != nullptr) {
            addToFold(ownFold(thread), size, first, samples, static_cast<uint32_t>(end - first));
          }
        });
      }
      if (!ended.load()) {
        for (uint32_t thread = 0; thread < machine_.threads(); ++thread) {
          const uint32_t* own = ownFold(thread);
          for (uint32_t j = 0; j < size; ++j) fold_[j] += own[j];
        }
      }
    } else {
      // The fold's fresh pages too, a region a thread, for the same reason; the first block is
      // in it already.
      platform::bringInBySections(
          fold_, uint64_t{size} * sizeof(uint32_t), machine_, [](uint64_t) {}, true);
      machine_.workers->run(pieces, [&](uint32_t piece, uint32_t thread) {
        const uint64_t place = uint64_t{piece} * blockFrames_;
        const uint64_t placeEnd = std::min<uint64_t>(size, place + blockFrames_);
        for (uint64_t lap = 0; lap < wanted_; lap += size) {
          const uint64_t first = std::max<uint64_t>(firstFrame, lap + place);
          const uint64_t end = std::min<uint64_t>(wanted_, lap + placeEnd);
          if (first >= end) continue;
          const int16_t* samples = readFrames(first, end, thread);
          if (samples == nullptr) return;
          addToFold(fold_, size, first, samples, static_cast<uint32_t>(end - first));
        }
      });
    }
    if (ended.load()) {
      // The first block's samples are still at hand; the stream has not moved past it.
      std::fill(fold_, fold_ + size, 0u);
      addToFold(fold_, size, 0, decoded_.get(), firstFrame);
      return false;
    }
    const uint32_t consumed = (wanted_ - firstFrame) * frameBytes_;
    result_.frames = wanted_;
    result_.bytesRead += consumed;
    stream_.skip(consumed);
    return true;
  }

  // The blocks after the first, each read at its place by a task into its thread's own block, in
  // sections of SECTION_BLOCKS; the first section's tasks also bring the array in.
  void readRestAtOnce() {
    const uint64_t arrayBytes = (uint64_t{wanted_} + trailingSamples_) * sizeof(int16_t);
    // The regions of the samples decoded so far are in memory already: they were written.
    FreshRegions regions(direct_, arrayBytes, uint64_t{result_.frames} * sizeof(int16_t));
    const uint32_t firstFrame = result_.frames;
    const uint32_t restFrames = wanted_ - firstFrame;
    const uint32_t blockCount = (restFrames - 1) / blockFrames_ + 1;
    const uint32_t blockBytes = blockFrames_ * frameBytes_;
    platform::ThreadScratch<uint8_t> blocks(machine_, blockBytes);
    std::unique_ptr<uint32_t[]> got(new uint32_t[blockCount]);  // bytes each block brought
    std::atomic<bool> ended{false};
    uint32_t blocksDone = 0;
    auto askedOf = [&](uint32_t i) {
      return std::min(blockFrames_, restFrames - i * blockFrames_) * frameBytes_;
    };
    uint32_t regionTasks = static_cast<uint32_t>(regions.count());
    for (uint32_t sectionFirst = 0; sectionFirst < blockCount && !ended.load();
         sectionFirst += SECTION_BLOCKS) {
      const uint32_t sectionBlocks = std::min(SECTION_BLOCKS, blockCount - sectionFirst);
      machine_.workers->run(regionTasks + sectionBlocks, [&](uint32_t task, uint32_t thread) {
        if (task < regionTasks) {
          regions.touch(task);
          return;
        }
        const uint32_t i = sectionFirst + (task - regionTasks);
        got[i] = 0;
        if (ended.load(std::memory_order_relaxed)) return;
        const uint32_t asked = askedOf(i);
        uint8_t* at = blocks.of(thread);
        got[i] = stream_.readAt(uint64_t{i} * blockBytes, at, asked);
        if (got[i] < asked) ended.store(true, std::memory_order_relaxed);
        const uint32_t whole = got[i] / frameBytes_;
        if (whole == 0) return;
        const uint64_t first = firstFrame + uint64_t{i} * blockFrames_;
        regions.await(first * sizeof(int16_t), (first + whole) * sizeof(int16_t));
        decodeFrames(format_, at, whole, direct_ + first, kernels_);
      });
      regionTasks = 0;
      blocksDone = sectionFirst + sectionBlocks;
    }
    // What the blocks read in a row, up to the first that came short (a file that shrank while it
    // was read), counts, as it would have read block by block; the stream moves on by as much.
    uint32_t consumed = 0;
    for (uint32_t i = 0; i < blocksDone; ++i) {
      consumed += got[i];
      result_.frames += got[i] / frameBytes_;
      if (got[i] < askedOf(i)) break;
    }
    result_.bytesRead += consumed;
    stream_.skip(consumed);
  }

  WaveSample& sample_;
  platform::Stream& stream_;
  const FrameFormat& format_;
  const FrameKernels& kernels_;
  const platform::Machine& machine_;
  const uint32_t trailingSamples_;
  const uint32_t frameBytes_;
  const bool sizeKnown_;
  const uint32_t wanted_;
  const uint32_t blockFrames_;
  ChunkRead result_{0, 0};
  std::unique_ptr<uint8_t[]> block_;
  SampleStore store_;
  int16_t* direct_ = nullptr;  // the sample's own array, once allocated for a known size
  const uint32_t foldSize_;    // the places that the frames are folded onto, or 0: kept as they are
  uint32_t* fold_ = nullptr;   // the sample's fold, once allocated
  std::unique_ptr<int16_t[]> decoded_;  // a block's samples on their way into the fold
};

}  // namespace

ChunkRead readSampleChunk(WaveSample& sample, platform::Stream& stream, uint32_t length,
                          const FrameFormat& format, uint32_t trailingSamples,
                          const platform::Machine& machine, uint32_t foldSize) {
  return ChunkReader(sample, stream, length, format, trailingSamples, machine, foldSize).read();
}
