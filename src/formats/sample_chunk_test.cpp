#include "formats/sample_chunk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/worker_pool.h"
#include "support/sound_bytes.h"
#include "support/sound_samples.h"
#include "support/sound_streams.h"

namespace {

using test_support::Bytes;
using test_support::join;
using test_support::le16s;
using test_support::samplesOf;
using test_support::setSamples;
using test_support::Source;
using test_support::sourceName;
using test_support::streamOf;

constexpr FrameFormat MONO_16{SampleEncoding::SIGNED_16, 1};
constexpr FrameFormat STEREO_16{SampleEncoding::SIGNED_16, 2};

// Every rule holds alike for a file, whose size is known, and for a pipe, whose size is not.
class SampleChunk : public testing::TestWithParam<Source> {};

INSTANTIATE_TEST_SUITE_P(FileAndPipe, SampleChunk,
                         testing::Values(Source::SIZED_FILE, Source::PIPE), sourceName);

TEST_P(SampleChunk, ReadsTheChunksWholeFramesAndNothingAfterThem) {
  struct Case {
    const char* what;
    uint32_t length;
    Bytes bytes;  // from the chunk's data to the end of the file
    std::vector<int16_t> samples;
    uint32_t bytesRead;  // a pipe's size is not known, so it is read into a partial last frame
    uint32_t bytesReadFromPipe;
  };
  const Case cases[] = {
      {"a whole chunk, more after it", 6, le16s({1, -2, 3, 99}), {1, -2, 3}, 6, 6},
      {"an odd length: the odd byte stays for the next header",
       5,
       le16s({1, -2, 3}),
       {1, -2},
       4,
       4},
      {"a length past the end of the file", 100, le16s({1, -2, 3}), {1, -2, 3}, 6, 6},
      {"a streamed length of 0xFFFFFFFF", 0xFFFFFFFF, le16s({7, 8}), {7, 8}, 4, 4},
      {"a file that ends inside a sample", 100, join({le16s({1, -2}), {0x55}}), {1, -2}, 4, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WaveSample sample;
    auto stream = streamOf(c.bytes, GetParam());
    ChunkRead read = readSampleChunk(sample, *stream, c.length, MONO_16);
    EXPECT_EQ(read.frames, c.samples.size());
    EXPECT_EQ(samplesOf(sample), c.samples);
    EXPECT_EQ(read.bytesRead, GetParam() == Source::SIZED_FILE ? c.bytesRead : c.bytesReadFromPipe);
    EXPECT_EQ(stream->position(), read.bytesRead);
  }
}

TEST_P(SampleChunk, AChunkWithoutAWholeFrameLeavesTheEarlierSamples) {
  struct Case {
    const char* what;
    uint32_t length;
    Bytes bytes;
  };
  const Case cases[] = {
      {"length 0", 0, le16s({1, 2})},
      {"length 3 of a 4-byte frame", 3, le16s({1, 2})},
      {"a 4-byte frame, 3 bytes left in the file", 4, {1, 2, 3}},
      {"nothing left in the file", 0xFFFFFFFF, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WaveSample sample;
    setSamples(sample, {5, 6});
    auto stream = streamOf(c.bytes, GetParam());
    ChunkRead read = readSampleChunk(sample, *stream, c.length, STEREO_16);
    EXPECT_EQ(read.frames, 0u);
    EXPECT_EQ(samplesOf(sample), (std::vector<int16_t>{5, 6}));
  }
}

TEST_P(SampleChunk, TrailingSamplesFollowTheFramesAsZeros) {
  WaveSample sample;
  auto stream = streamOf(le16s({4, 5, 6, 7}), GetParam());
  ChunkRead read = readSampleChunk(sample, *stream, 100, STEREO_16, 1);
  EXPECT_EQ(read.frames, 2u);
  EXPECT_EQ(samplesOf(sample), (std::vector<int16_t>{4, 6, 0}));
}

TEST_P(SampleChunk, ReadsLargeChunksAcrossBlocks) {
  // 100003 samples, more than 65535 and 200 KB, so that a chunk spans several 64 KiB blocks.
  const std::vector<int16_t> expected = test_support::rampSamples(100003);
  const Bytes bytes = le16s(expected);
  WaveSample sample;
  auto stream = streamOf(bytes, GetParam());
  ChunkRead read = readSampleChunk(sample, *stream, 0xFFFFFFFF, MONO_16);
  EXPECT_EQ(read.frames, expected.size());
  EXPECT_EQ(sample.sampleCount, expected.size());
  EXPECT_EQ(samplesOf(sample), expected);
}

TEST_P(SampleChunk, FramesThatDoNotDivideABlockStayWhole) {
  // Frames of 6 bytes do not divide 64 KiB; frames of 131070 bytes do not fit one.
  const FrameFormat sixChannels{SampleEncoding::UNSIGNED_8, 6};
  Bytes bytes;
  for (uint32_t frame = 0; frame < 30000; ++frame) {
    for (int c = 0; c < 6; ++c) bytes.push_back(static_cast<uint8_t>(frame % 256));
  }
  WaveSample sample;
  auto stream = streamOf(bytes, GetParam());
  ASSERT_EQ(readSampleChunk(sample, *stream, 0xFFFFFFFF, sixChannels).frames, 30000u);
  for (uint32_t frame = 0; frame < 30000; frame += 997) {
    EXPECT_EQ(sample.samples[frame], (static_cast<int>(frame % 256) - 128) * 256) << frame;
  }

  const FrameFormat widest{SampleEncoding::SIGNED_16, 65535};
  Bytes frames(2 * 131070 + 5, 0);
  for (size_t i = 131070; i < 2 * 131070; i += 2) frames[i + 1] = 0x01;  // frame 1: all 256
  WaveSample wide;
  auto wideStream = streamOf(frames, GetParam());
  ChunkRead read = readSampleChunk(wide, *wideStream, 0xFFFFFFFF, widest);
  EXPECT_EQ(read.frames, 2u);
  EXPECT_EQ(samplesOf(wide), (std::vector<int16_t>{0, 256}));
}

// A file that shrank after it was opened: it reports more bytes left than it then delivers.
class ShrunkFile final : public platform::Stream {
 public:
  ShrunkFile(Bytes bytes, uint64_t claimed) : inner_(std::move(bytes)), claimed_(claimed) {}
  uint32_t read(void* data, uint32_t count) override { return inner_.read(data, count); }
  bool write(const void* data, uint32_t count) override { return inner_.write(data, count); }
  void skip(uint32_t count) override { inner_.skip(count); }
  bool atEnd() const override { return inner_.atEnd(); }
  bool failed() const override { return inner_.failed(); }
  uint64_t remaining() const override { return claimed_ - inner_.position(); }
  bool readsAtAnyPlace() const override { return inner_.readsAtAnyPlace(); }
  uint32_t readAt(uint64_t offset, void* data, uint32_t count) const override {
    return inner_.readAt(offset, data, count);
  }

 private:
  platform::MemoryStream inner_;
  uint64_t claimed_;
};

TEST(SampleChunkOfAShrunkFile, KeepsOnlyTheFramesThatCame) {
  const std::vector<int16_t> expected = test_support::rampSamples(40000);
  const Bytes bytes = le16s(expected);
  ShrunkFile stream(bytes, 1000000);
  WaveSample sample;
  ChunkRead read = readSampleChunk(sample, stream, 0xFFFFFFFF, MONO_16, 1);
  EXPECT_EQ(read.frames, 40000u);
  ASSERT_EQ(sample.sampleCount, 40001u);
  EXPECT_EQ(std::vector<int16_t>(sample.samples, sample.samples + 40000), expected);
  EXPECT_EQ(sample.samples[40000], 0);
}

// A long chunk read with threads that bring the sample's memory in ahead (past 8 MiB, and past
// the 64 MiB of one section of them): the same samples, and the same counts, as read alone; also
// from a file that shrank.
TEST(SampleChunkWithThreads, ReadsAsTheCallingThreadAloneDoes) {
  const FrameFormat formats[] = {STEREO_16, MONO_16};
  for (const FrameFormat& format : formats) {
    for (uint32_t frames : {2100000u, 17000001u}) {
      SCOPED_TRACE(testing::Message() << format.channels << " channels, " << frames << " frames");
      Bytes bytes(uint64_t{frames} * format.frameBytes() + 1);
      uint32_t state = 12345;
      for (uint8_t& b : bytes) {
        state = state * 1103515245u + 12345u;
        b = static_cast<uint8_t>(state >> 24);
      }
      WaveSample alone;
      auto aloneStream = streamOf(bytes, Source::SIZED_FILE);
      ChunkRead aloneRead = readSampleChunk(alone, *aloneStream, 0xFFFFFFFF, format, 1);
      platform::WorkerPool pool(4);
      const platform::Machine machine{&pool, platform::VectorUnits::ofProcessor()};
      WaveSample shared;
      auto sharedStream = streamOf(bytes, Source::SIZED_FILE);
      ChunkRead sharedRead = readSampleChunk(shared, *sharedStream, 0xFFFFFFFF, format, 1, machine);
      EXPECT_EQ(sharedRead.frames, frames);
      EXPECT_EQ(sharedRead.frames, aloneRead.frames);
      EXPECT_EQ(sharedRead.bytesRead, aloneRead.bytesRead);
      ASSERT_EQ(shared.sampleCount, frames + 1);
      EXPECT_TRUE(std::equal(shared.samples, shared.samples + shared.sampleCount, alone.samples));
    }
  }
  // Five million samples, and the file claims fifteen: the blocks past its real end come short.
  const std::vector<int16_t> expected = test_support::rampSamples(5000001);
  Bytes bytes = le16s(expected);
  bytes.push_back(7);  // half a frame at the end
  ShrunkFile aloneStream(bytes, 30000000);
  WaveSample alone;
  ChunkRead aloneRead = readSampleChunk(alone, aloneStream, 0xFFFFFFFF, MONO_16, 1);
  ShrunkFile sharedStream(bytes, 30000000);
  platform::WorkerPool pool(3);
  WaveSample shared;
  ChunkRead sharedRead =
      readSampleChunk(shared, sharedStream, 0xFFFFFFFF, MONO_16, 1, platform::Machine{&pool, {}});
  EXPECT_EQ(sharedRead.frames, 5000001u);
  EXPECT_EQ(sharedRead.bytesRead, aloneRead.bytesRead);
  EXPECT_EQ(sharedStream.remaining(), aloneStream.remaining());
  EXPECT_EQ(samplesOf(shared), samplesOf(alone));
  EXPECT_EQ(std::vector<int16_t>(shared.samples, shared.samples + 5000001), expected);
}

// The fold of samples onto size places, as the mix would make it.
std::vector<uint32_t> foldOf(const int16_t* samples, uint32_t count, uint32_t size) {
  std::vector<uint32_t> fold(size);
  for (uint32_t i = 0; i < count; ++i) fold[i % size] += static_cast<uint32_t>(int32_t{samples[i]});
  return fold;
}

// A chunk of a file of at least twice the fold's places comes folded, on the calling thread
// alone, with threads that each keep a fold of their own (a short loop), and with threads that
// each take pieces of the fold over every lap (a long one); a shorter chunk, or one from a pipe,
// keeps its samples. The counts are those of the samples read as they are.
TEST(SampleChunkFolded, FoldsWhatTheSamplesWouldFoldTo) {
  struct Case {
    FrameFormat format;
    uint32_t frames;
    uint32_t foldSize;
  };
  const Case cases[] = {
      {MONO_16, 2100001, 1},       {MONO_16, 2100001, 7},        {STEREO_16, 2100001, 10240},
      {MONO_16, 2100001, 100003},  {STEREO_16, 2100001, 441000}, {MONO_16, 2100001, 1050000},
      {MONO_16, 2100001, 1050001}, {MONO_16, 40000, 20000},      {STEREO_16, 17000001, 2646000},
  };
  for (const Case& c : cases) {
    Bytes bytes(uint64_t{c.frames} * c.format.frameBytes() + 1);
    uint32_t state = c.foldSize;
    for (uint8_t& b : bytes) {
      state = state * 1103515245u + 12345u;
      b = static_cast<uint8_t>(state >> 24);
    }
    const bool folds = uint64_t{c.frames} >= 2 * uint64_t{c.foldSize};
    for (Source source : {Source::SIZED_FILE, Source::PIPE}) {
      WaveSample plain;
      auto plainStream = streamOf(bytes, source);
      const ChunkRead plainRead = readSampleChunk(plain, *plainStream, 0xFFFFFFFF, c.format);
      const std::vector<uint32_t> expected = foldOf(plain.samples, plain.sampleCount, c.foldSize);
      for (uint32_t threads : {1u, 4u, 15u}) {
        SCOPED_TRACE(testing::Message()
                     << c.format.channels << " channels, " << c.frames << " frames onto "
                     << c.foldSize << ", " << threads << " threads, " << sourceName({source, 0}));
        platform::WorkerPool pool(threads);
        const platform::Machine machine{&pool, platform::VectorUnits::ofProcessor()};
        WaveSample sample;
        auto stream = streamOf(bytes, source);
        const ChunkRead read =
            readSampleChunk(sample, *stream, 0xFFFFFFFF, c.format, 0, machine, c.foldSize);
        EXPECT_EQ(read.frames, plainRead.frames);
        EXPECT_EQ(read.bytesRead, plainRead.bytesRead);
        EXPECT_EQ(stream->remaining(), plainStream->remaining());
        ASSERT_EQ(sample.sampleCount, c.frames);
        EXPECT_EQ(sample.parameters.words, plain.parameters.words);
        if (folds && source == Source::SIZED_FILE) {
          ASSERT_EQ(sample.samples, nullptr);
          ASSERT_EQ(sample.foldSize, c.foldSize);
          EXPECT_TRUE(std::equal(expected.begin(), expected.end(), sample.fold));
        } else {
          ASSERT_EQ(sample.fold, nullptr);
          EXPECT_EQ(samplesOf(sample), samplesOf(plain));
        }
      }
    }
  }
}

// A file that shrank while it was folded: the fold holds the frames that came, whichever way it
// was read, and where fewer came than the fold has places, they come as samples after all.
TEST(SampleChunkFolded, KeepsOnlyTheFramesThatCame) {
  const std::vector<int16_t> expected = test_support::rampSamples(5000001);
  Bytes bytes = le16s(expected);
  bytes.push_back(7);  // half a frame at the end
  for (uint32_t foldSize : {3u, 4096u, 1000000u, 6000000u}) {
    for (uint32_t threads : {1u, 3u, 15u}) {
      SCOPED_TRACE(testing::Message() << "onto " << foldSize << ", " << threads << " threads");
      ShrunkFile plainStream(bytes, 30000000);
      WaveSample plain;
      const ChunkRead plainRead = readSampleChunk(plain, plainStream, 0xFFFFFFFF, MONO_16);
      ShrunkFile stream(bytes, 30000000);
      platform::WorkerPool pool(threads);
      WaveSample sample;
      const ChunkRead read = readSampleChunk(sample, stream, 0xFFFFFFFF, MONO_16, 0,
                                             platform::Machine{&pool, {}}, foldSize);
      EXPECT_EQ(read.frames, 5000001u);
      EXPECT_EQ(read.bytesRead, plainRead.bytesRead);
      EXPECT_EQ(stream.remaining(), plainStream.remaining());
      ASSERT_EQ(sample.sampleCount, 5000001u);
      EXPECT_EQ(sample.parameters.words, plain.parameters.words);
      if (foldSize < 5000001u) {
        ASSERT_EQ(sample.foldSize, foldSize);
        const std::vector<uint32_t> fold = foldOf(expected.data(), 5000001, foldSize);
        EXPECT_TRUE(std::equal(fold.begin(), fold.end(), sample.fold));
      } else {
        ASSERT_EQ(sample.fold, nullptr);
        EXPECT_EQ(samplesOf(sample), expected);
      }
    }
  }
}

}  // namespace
