// Bytes of small files built in a test, and the helpers that cut, change or shrink a good file, so
// that each "the file ends inside a chunk" rule is a three-line test:
//
//   Bytes good = wavFile({fmtChunk(1, 1, 8000, 16), chunk("data", le16s({1, 2, 3}))});
//   platform::MemoryStream stream(cutTo(good, good.size() - 1));
//   EXPECT_EQ(readWav(sample, stream), 1);
#ifndef LOOPMIX_TESTS_SUPPORT_FILE_BYTES_H_
#define LOOPMIX_TESTS_SUPPORT_FILE_BYTES_H_

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/memory_stream.h"

namespace test_support {

using Bytes = std::vector<uint8_t>;

// The characters of text as bytes: an id such as "RIFF", or any text.
Bytes bytesOf(std::string_view text);

// Numbers as little-endian bytes.
Bytes le16(uint16_t value);
Bytes le32(uint32_t value);
Bytes le16s(std::initializer_list<int16_t> values);
Bytes le16s(const std::vector<int16_t>& values);
Bytes le32s(std::initializer_list<int32_t> values);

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

// A stream over bytes that knows its size, like a file, or that does not, like a pipe.
enum class Source { kFile, kPipe };
std::unique_ptr<platform::MemoryStream> streamOf(const Bytes& bytes, Source source = Source::kFile);

// Names the cases of a test run for both sources: File, Pipe.
std::string sourceName(const testing::TestParamInfo<Source>& source);

// Runs write, a file writer, into streams whose writes fail after each of limits bytes, expecting
// the result 0, and into one that fails only beyond size bytes, expecting 1.
void expectFailedWritesReported(const std::function<int(platform::Stream&)>& write,
                                std::initializer_list<uint64_t> limits, uint64_t size);

}  // namespace test_support

#endif  // LOOPMIX_TESTS_SUPPORT_FILE_BYTES_H_
