// The libsndfile side of the peers, built when libsndfile is found.
#include <sndfile.h>

#include "support/sound_peers.h"

namespace test_support {

bool libsndfileAvailable() { return true; }

PeerSound decodeWithLibsndfile(const std::string& path) {
  PeerSound sound;
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) return sound;
  sound.opened = true;
  sound.wav = (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV;
  switch (info.format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_U8:
      sound.encoding = PeerEncoding::UNSIGNED_8;
      break;
    case SF_FORMAT_PCM_16:
      sound.encoding = PeerEncoding::SIGNED_16;
      break;
    case SF_FORMAT_PCM_24:
      sound.encoding = PeerEncoding::SIGNED_24;
      break;
    case SF_FORMAT_PCM_32:
      sound.encoding = PeerEncoding::SIGNED_32;
      break;
    case SF_FORMAT_FLOAT:
      sound.encoding = PeerEncoding::FLOAT_32;
      break;
    case SF_FORMAT_DOUBLE:
      sound.encoding = PeerEncoding::FLOAT_64;
      break;
    default:
      sound.encoding = PeerEncoding::OTHER;
  }
  sound.channels = info.channels;
  sound.sampleRate = info.samplerate;
  const size_t values = static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels);
  sound.frames.resize(values);
  sf_count_t got = sf_readf_short(file, sound.frames.data(), info.frames);
  sound.frames.resize(static_cast<size_t>(got) * static_cast<size_t>(info.channels));
  const bool real =
      sound.encoding == PeerEncoding::FLOAT_32 || sound.encoding == PeerEncoding::FLOAT_64;
  if (sf_seek(file, 0, SEEK_SET) == 0) {
    if (real) {
      // The stored values as they are: no normalisation, no clipping.
      sf_command(file, SFC_SET_NORM_DOUBLE, nullptr, SF_FALSE);
      sound.realFrames.resize(values);
      got = sf_readf_double(file, sound.realFrames.data(), info.frames);
      sound.realFrames.resize(static_cast<size_t>(got) * static_cast<size_t>(info.channels));
    } else {
      sound.wideFrames.resize(values);
      got = sf_readf_int(file, sound.wideFrames.data(), info.frames);
      sound.wideFrames.resize(static_cast<size_t>(got) * static_cast<size_t>(info.channels));
    }
  }
  sf_close(file);
  return sound;
}

PeerInstrument instrumentWithLibsndfile(const std::string& path) {
  PeerInstrument instrument;
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) return instrument;
  SF_INSTRUMENT got{};
  if (sf_command(file, SFC_GET_INSTRUMENT, &got, sizeof(got)) == SF_TRUE) {
    instrument.found = true;
    instrument.baseNote = got.basenote;
    instrument.detune = got.detune;
    for (int i = 0; i < got.loop_count && i < 16; ++i) {
      instrument.loops.push_back({got.loops[i].mode == SF_LOOP_FORWARD, got.loops[i].start,
                                  got.loops[i].end, got.loops[i].count});
    }
  }
  sf_close(file);
  return instrument;
}

}  // namespace test_support
