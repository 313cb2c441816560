#include "platform/temporary_name.h"

namespace platform {
namespace {

// Eight letters and digits from what differs from run to run, and a count of the calls so that
// they also differ from call to call.
NativePath randomSuffix() {
  static uint64_t counter = 0;
  uint64_t state = temporaryNameEntropy() ^ (++counter * 0x9E3779B97F4A7C15u);
  // splitmix64's finalizer spreads every input bit over the whole word.
  state ^= state >> 30;
  state *= 0xBF58476D1CE4E5B9u;
  state ^= state >> 27;
  state *= 0x94D049BB133111EBu;
  state ^= state >> 31;
  static const char ALPHABET[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  NativePath suffix;
  for (int i = 0; i < 8; ++i) {
    suffix.push_back(static_cast<NativePath::value_type>(ALPHABET[state % 62]));
    state /= 62;
  }
  return suffix;
}

}  // namespace

NativePath temporaryName(const NativePath& directory, const NativePath& name) {
  const NativePath dot(1, '.');
  return directory + dot + name.substr(0, MAX_NAME_IN_TEMPORARY) + dot + randomSuffix();
}

}  // namespace platform
