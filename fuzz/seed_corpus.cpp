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
#include "reader_oracle.h"
#include "sample/wave_sample.h"
#include "support/sound_bytes.h"
#include "support/sound_samples.h"

namespace {

using fuzzing::written;
using test_support::Bytes;
using test_support::bytesOf;
using test_support::chunk;
using test_support::ewsFile;
using test_support::fmtChunk;
using test_support::fmtFields;
using test_support::join;
using test_support::le16;
using test_support::le32;
using test_support::wavFile;

// A "fmt " chunk whose fields go on with extra: the size of an extension and the extension.
Bytes fmtChunkWith(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits,
                   const Bytes& extra) {
  return chunk("fmt ", join({fmtFields(tag, channels, rate, bits), extra}));
}

// count bytes that differ from their neighbours.
Bytes bytesRange(uint32_t count, uint8_t first) {
  Bytes bytes(count);
  for (uint32_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(first + 37 * i);
  return bytes;
}

struct Seed {
  const char* name;
  Bytes bytes;
};

std::vector<Seed> wavSeeds() {
  WaveSample sound;
  test_support::setSamples(sound, test_support::rampSamples(40));
  const Bytes frames = bytesRange(24, 3);
  sound.pitch = UnityPitch{69, 0x40000000};
  auto withLoopPoints = [](const WaveSample& sample, platform::Stream& stream) {
    return writeWav(sample, stream, WavLoopPoints::SAMPLER_CHUNK);
  };
  return {
      {"written", written(writeWav, sound)},
      {"written_with_loop_points", written(+withLoopPoints, sound)},
      {"smpl_before_fmt", wavFile({test_support::samplerChunk(22676, 57, 0, 3, 17),
                                   fmtChunk(1, 1, 44100, 16), chunk("data", frames)})},
      {"smpl_short_and_odd", wavFile({fmtChunk(1, 1, 44100, 16),
                                      chunk("data", frames),
                                      chunk("smpl", bytesRange(19, 4)),
                                      {0}})},
      {"8bit_odd_data_padded", wavFile({fmtChunk(1, 1, 8000, 8),
                                        chunk("data", bytesRange(5, 9)),
                                        {0},
                                        chunk("LIST", bytesOf("INFO"))})},
      {"odd_chunk_padded_before_fmt",
       wavFile(
           {chunk("bext", bytesOf("abc")), {0}, fmtChunk(1, 1, 22050, 16), chunk("data", frames)})},
      {"odd_chunk_not_padded",
       wavFile({chunk("bext", bytesOf("abc")), fmtChunk(1, 1, 22050, 16), chunk("data", frames)})},
      {"stereo_16bit", wavFile({fmtChunk(1, 2, 44100, 16), chunk("data", frames)})},
      {"three_channels_8bit", wavFile({fmtChunk(1, 3, 11025, 8), chunk("data", frames)})},
      {"fmt_18_bytes", wavFile({fmtChunkWith(1, 1, 48000, 16, le16(0)), chunk("data", frames)})},
      {"fmt_extensible",
       wavFile({fmtChunkWith(0xFFFE, 2, 48000, 16, join({le16(22), bytesRange(22, 1)})),
                chunk("data", frames)})},
      {"fmt_short", wavFile({chunk("fmt ", bytesRange(14, 1)), chunk("data", frames)})},
      {"fmt_cut_by_the_end", join({wavFile({}), bytesOf("fmt "), le32(16), le16(1)})},
      {"two_fmt_two_data", wavFile({fmtChunk(1, 1, 8000, 8),
                                    chunk("data", bytesRange(7, 2)),
                                    {0},
                                    fmtChunk(1, 2, 96000, 16),
                                    chunk("data", frames)})},
      {"data_before_fmt", wavFile({chunk("data", frames), fmtChunk(1, 1, 8000, 16)})},
      {"zero_channels", wavFile({fmtChunk(1, 0, 8000, 16), chunk("data", frames)})},
      {"24bit", wavFile({fmtChunk(1, 1, 8000, 24), chunk("data", frames)})},
      {"32bit_stereo", wavFile({fmtChunk(1, 2, 8000, 32), chunk("data", frames)})},
      {"float", wavFile({fmtChunk(3, 1, 44100, 32),
                         chunk("data", test_support::floats32({0.5f, -1.0f, 2.0f, 1e-6f}))})},
      {"double_stereo", wavFile({fmtChunk(3, 2, 44100, 64),
                                 chunk("data", test_support::floats64({0.25, -0.5, 1.5, -3.0}))})},
      {"extensible_24bit_stereo",
       wavFile({test_support::extensibleFmtChunk(1, 2, 48000, 24, 24), chunk("data", frames)})},
      {"extensible_float_odd", wavFile({test_support::extensibleFmtChunk(3, 3, 48000, 32, 32),
                                        chunk("data", bytesRange(13, 7)),
                                        {0},
                                        chunk("data", bytesRange(12, 9))})},
      {"streamed_length", wavFile({fmtChunk(1, 1, 8000, 16), chunk("data", 0xFFFFFFFF, frames)})},
      {"length_past_the_end",
       wavFile({fmtChunk(1, 2, 8000, 16), chunk("data", 1000, bytesRange(7, 1))})},
      {"huge_skipped_chunk",
       wavFile({chunk("junk", 0x80000000u, {}), fmtChunk(1, 1, 8000, 16), chunk("data", frames)})},
      {"rate_extremes", wavFile({fmtChunk(1, 1, 0, 16), chunk("data", frames),
                                 fmtChunk(1, 1, 0xFFFFFFFF, 8), chunk("data", frames)})},
  };
}

std::vector<Seed> ewsSeeds() {
  WaveSample sound;
  test_support::setSamples(sound, test_support::rampSamples(30));
  Bytes words;
  for (uint16_t k = 0; k < PARAM_COUNT; ++k) words = join({words, le16(uint16_t(0x0101 * k))});
  const Bytes parm = chunk("PARM", words);
  const Bytes body = chunk("BODY", bytesRange(20, 5));
  return {
      {"written", written(writeEws, sound)},
      {"parm_after_body", ewsFile({body, parm})},
      {"body_odd_length", ewsFile({chunk("BODY", bytesRange(9, 1)), parm})},
      {"parm_cut_short", ewsFile({body, chunk("PARM", test_support::cutTo(words, 101))})},
      {"parm_length_field_ignored", ewsFile({chunk("PARM", 4, words), body})},
      {"unknown_chunk_two_bodies", ewsFile({chunk("NAME", bytesOf("pad")), body, parm, body})},
      {"body_past_the_end", ewsFile({parm, chunk("BODY", 0xFFFFFFF0u, bytesRange(11, 3))})},
      {"huge_skipped_chunk", ewsFile({chunk("JUNK", 0xFFFFFFFFu, {}), body})},
  };
}

std::vector<Seed> tapeSeeds() {
  MixBuffer buffer(12);
  for (uint32_t k = 0; k < buffer.size; ++k) buffer.cells[k] = int32_t(k * 0x12345679u);
  buffer.loopStart = 5;
  const Bytes whole = written(writeTape, buffer);
  return {
      {"written", whole},
      {"no_records", join({bytesOf("TAPE"), le32(0)})},
      {"short", test_support::shrunkBy(whole, 6)},
      {"header_cut", join({bytesOf("TAPE"), le16(4)})},
      {"length_not_whole_records", join({bytesOf("TAPE"), le32(10), bytesRange(10, 4)})},
      {"length_huge", join({bytesOf("TAPE"), le32(0xFFFFFFFFu), bytesRange(16, 4)})},
  };
}

// Arguments separated by zero bytes.
std::vector<Seed> commandLineSeeds() {
  auto line = [](std::initializer_list<std::string_view> arguments) {
    Bytes bytes;
    for (std::string_view argument : arguments) {
      if (!bytes.empty()) bytes.push_back(0);
      bytes = join({bytes, bytesOf(argument)});
    }
    return bytes;
  };
  return {
      {"every_option", line({"in.wav", "out.ews", "/T=5", "/S=100", "/R", "/Z", "/M"})},
      {"own_options", line({"in.wav", "out.wav", "/loop", "/W", "/l", "/Y"})},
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
    if (!test_support::writeFileBytes(folder + "/" + seed.name, seed.bytes)) {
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
