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
    default:
      sound.encoding = PeerEncoding::OTHER;
  }
  sound.channels = info.channels;
  sound.sampleRate = info.samplerate;
  sound.frames.resize(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
  const sf_count_t got = sf_readf_short(file, sound.frames.data(), info.frames);
  sound.frames.resize(static_cast<size_t>(got) * static_cast<size_t>(info.channels));
  sf_close(file);
  return sound;
}

}  // namespace test_support
