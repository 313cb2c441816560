#include "support/sound_streams.h"

#include <utility>

#include "support/sound_samples.h"

namespace test_support {

std::unique_ptr<platform::MemoryStream> streamOf(const Bytes& bytes, Source source) {
  auto stream = std::make_unique<platform::MemoryStream>(bytes);
  if (source == Source::PIPE) stream->hideSize();
  return stream;
}

std::string sourceName(const testing::TestParamInfo<Source>& source) {
  return source.param == Source::SIZED_FILE ? "File" : "Pipe";
}

void PrintTo(Source source, std::ostream* out) {
  *out << (source == Source::SIZED_FILE ? "a file" : "a pipe");
}

ReadResult readWith(int (*reader)(WaveSample&, platform::Stream&), const Bytes& file,
                    Source source) {
  auto sample = std::make_unique<WaveSample>();
  setSamples(*sample, EARLIER_SAMPLES);
  auto stream = streamOf(file, source);
  const int result = reader(*sample, *stream);
  return {result, std::move(sample)};
}

void expectFailedWritesReported(const std::function<int(platform::Stream&)>& write,
                                std::initializer_list<uint64_t> limits, uint64_t size) {
  for (uint64_t limit : limits) {
    SCOPED_TRACE("writes fail after " + std::to_string(limit) + " bytes");
    platform::MemoryStream stream;
    stream.failWritesAfter(limit);
    EXPECT_EQ(write(stream), 0);
  }
  platform::MemoryStream exact;
  exact.failWritesAfter(size);
  EXPECT_EQ(write(exact), 1);
  EXPECT_EQ(exact.bytes().size(), size);
}

}  // namespace test_support
