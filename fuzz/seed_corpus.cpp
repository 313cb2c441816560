// Writes the seed inputs of the fuzz targets: files from the program's own writers, and variants
// made by hand of what real files and damaged files do (odd chunks with and without their pad
// byte, several chunks of a kind, 8 and 16 bits, several channels, lengths past the end, a "PARM"
// after the "BODY", a TAPE file cut short ...), one file each, into DIRECTORY/wav, /ews, /tape and
// /command_line. Run by the build, so no seed is kept as a binary in the repository.
//
//   seed_corpus DIRECTORY
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "formats/ews_file.h"
#include "formats/tape_file.h"
#include "formats/wav_file.h"
#include "mix/mix_buffer.h"
#include "platform/memory_stream.h"
#include "sample/wave_sample.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes text(std::string_view characters) { return Bytes(characters.begin(), characters.end()); }

Bytes le16(uint16_t value) { return {uint8_t(value), uint8_t(value >> 8)}; }

Bytes le32(uint32_t value) {
  return {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
}

Bytes join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// A chunk: id, a length field (by default the data's length), the data.
Bytes chunk(std::string_view id, const Bytes& data) {
  return join({text(id), le32(static_cast<uint32_t>(data.size())), data});
}
Bytes chunk(std::string_view id, uint32_t length, const Bytes& data) {
  return join({text(id), le32(length), data});
}

Bytes wav(std::initializer_list<Bytes> chunks) {
  Bytes body = join(chunks);
  return join({text("RIFF"), le32(static_cast<uint32_t>(body.size() + 4)), text("WAVE"), body});
}

Bytes fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, Bytes extra = {}) {
  uint16_t align = static_cast<uint16_t>(channels * ((bits + 7) / 8));
  Bytes fields = join(
      {le16(tag), le16(channels), le32(rate), le32(rate * align), le16(align), le16(bits), extra});
  return chunk("fmt ", fields);
}

Bytes ews(std::initializer_list<Bytes> chunks) { return join({text("EPS WAVE"), join(chunks)}); }

Bytes bytesRange(uint32_t count, uint8_t first) {
  Bytes bytes(count);
  for (uint32_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(first + 37 * i);
  return bytes;
}

// A small sound that runs up and down through the whole range.
void fillSound(WaveSample& sample, uint32_t count) {
  sample.allocate(count);
  for (uint32_t i = 0; i < count; ++i) sample.samples[i] = static_cast<int16_t>(i * 7919u);
}

template <typename Thing>
Bytes written(int (*writer)(const Thing&, platform::Stream&), const Thing& thing) {
  platform::MemoryStream stream;
  writer(thing, stream);
  return stream.bytes();
}

bool save(const std::string& path, const Bytes& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && ok;
}

struct Seed {
  const char* name;
  Bytes bytes;
};

std::vector<Seed> wavSeeds() {
  WaveSample sound;
  fillSound(sound, 40);
  const Bytes frames = bytesRange(24, 3);
  return {
      {"written", written(writeWav, sound)},
      {"8bit_odd_data_padded", wav({fmt(1, 1, 8000, 8),
                                    chunk("data", bytesRange(5, 9)),
                                    {0},
                                    chunk("LIST", text("INFO"))})},
      {"odd_chunk_padded_before_fmt",
       wav({chunk("bext", text("abc")), {0}, fmt(1, 1, 22050, 16), chunk("data", frames)})},
      {"odd_chunk_not_padded",
       wav({chunk("bext", text("abc")), fmt(1, 1, 22050, 16), chunk("data", frames)})},
      {"stereo_16bit", wav({fmt(1, 2, 44100, 16), chunk("data", frames)})},
      {"three_channels_8bit", wav({fmt(1, 3, 11025, 8), chunk("data", frames)})},
      {"fmt_18_bytes", wav({fmt(1, 1, 48000, 16, le16(0)), chunk("data", frames)})},
      {"fmt_extensible", wav({fmt(0xFFFE, 2, 48000, 16, join({le16(22), bytesRange(22, 1)})),
                              chunk("data", frames)})},
      {"fmt_short", wav({chunk("fmt ", bytesRange(14, 1)), chunk("data", frames)})},
      {"fmt_cut_by_the_end", join({wav({}), text("fmt "), le32(16), le16(1)})},
      {"two_fmt_two_data", wav({fmt(1, 1, 8000, 8),
                                chunk("data", bytesRange(7, 2)),
                                {0},
                                fmt(1, 2, 96000, 16),
                                chunk("data", frames)})},
      {"data_before_fmt", wav({chunk("data", frames), fmt(1, 1, 8000, 16)})},
      {"zero_channels", wav({fmt(1, 0, 8000, 16), chunk("data", frames)})},
      {"24bit", wav({fmt(1, 1, 8000, 24), chunk("data", frames)})},
      {"streamed_length", wav({fmt(1, 1, 8000, 16), chunk("data", 0xFFFFFFFF, frames)})},
      {"length_past_the_end", wav({fmt(1, 2, 8000, 16), chunk("data", 1000, bytesRange(7, 1))})},
      {"huge_skipped_chunk",
       wav({chunk("junk", 0x80000000u, {}), fmt(1, 1, 8000, 16), chunk("data", frames)})},
      {"rate_extremes", wav({fmt(1, 1, 0, 16), chunk("data", frames), fmt(1, 1, 0xFFFFFFFF, 8),
                             chunk("data", frames)})},
  };
}

std::vector<Seed> ewsSeeds() {
  WaveSample sound;
  fillSound(sound, 30);
  Bytes words;
  for (uint16_t k = 0; k < PARAM_COUNT; ++k) words = join({words, le16(uint16_t(0x0101 * k))});
  const Bytes parm = chunk("PARM", words);
  const Bytes body = chunk("BODY", bytesRange(20, 5));
  return {
      {"written", written(writeEws, sound)},
      {"parm_after_body", ews({body, parm})},
      {"body_odd_length", ews({chunk("BODY", bytesRange(9, 1)), parm})},
      {"parm_cut_short", ews({body, chunk("PARM", Bytes(words.begin(), words.begin() + 101))})},
      {"parm_length_field_ignored", ews({chunk("PARM", 4, words), body})},
      {"unknown_chunk_two_bodies", ews({chunk("NAME", text("pad")), body, parm, body})},
      {"body_past_the_end", ews({parm, chunk("BODY", 0xFFFFFFF0u, bytesRange(11, 3))})},
      {"huge_skipped_chunk", ews({chunk("JUNK", 0xFFFFFFFFu, {}), body})},
  };
}

std::vector<Seed> tapeSeeds() {
  MixBuffer buffer(12);
  for (uint32_t k = 0; k < buffer.size; ++k) buffer.cells[k] = int32_t(k * 0x12345679u);
  buffer.loopStart = 5;
  const Bytes whole = written(writeTape, buffer);
  return {
      {"written", whole},
      {"no_records", join({text("TAPE"), le32(0)})},
      {"short", Bytes(whole.begin(), whole.end() - 6)},
      {"header_cut", join({text("TAPE"), le16(4)})},
      {"length_not_whole_records", join({text("TAPE"), le32(10), bytesRange(10, 4)})},
      {"length_huge", join({text("TAPE"), le32(0xFFFFFFFFu), bytesRange(16, 4)})},
  };
}

// Arguments separated by zero bytes.
std::vector<Seed> commandLineSeeds() {
  auto line = [](std::initializer_list<std::string_view> arguments) {
    Bytes bytes;
    for (std::string_view argument : arguments) {
      if (!bytes.empty()) bytes.push_back(0);
      bytes = join({bytes, text(argument)});
    }
    return bytes;
  };
  return {
      {"every_option", line({"in.wav", "out.ews", "/T=5", "/S=100", "/R", "/Z", "/M"})},
      {"paths", line({"c:\\snd\\pad.wav", "../loops/.ews", "/memory", "/t=+7"})},
      {"largest_numbers", line({"a.b.c", "LONGFILENAME.WAVE", "/T=65535", "/S=1073741823"})},
      {"numbers_too_large", line({"a", "b", "/T=65536", "/S=1073741824", "/T=-1"})},
      {"no_numbers", line({"a", "b", "/T=", "/S=X", "/T=12X", "/s= 42"})},
      {"syntax_errors", line({"a", "b", "/X", "/", "/T5", "c", "/M"})},
      {"dots", line({".", "..", "/R"})},
      {"too_few", line({"in.wav"})},
  };
}

bool saveAll(const std::string& directory, const char* target, const std::vector<Seed>& seeds) {
  std::string folder = directory + "/" + target;
  ::mkdir(folder.c_str(), 0777);
  for (const Seed& seed : seeds) {
    if (!save(folder + "/" + seed.name, seed.bytes)) {
      std::fprintf(stderr, "cannot write %s/%s\n", folder.c_str(), seed.name);
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }
  std::string directory = argv[1];
  ::mkdir(directory.c_str(), 0777);
  bool ok = saveAll(directory, "wav", wavSeeds()) && saveAll(directory, "ews", ewsSeeds()) &&
            saveAll(directory, "tape", tapeSeeds()) &&
            saveAll(directory, "command_line", commandLineSeeds());
  return ok ? 0 : 1;
}
