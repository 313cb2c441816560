#include "platform/temporary_name.h"

namespace platform {
namespace {

constexpr size_t RANDOM_LETTERS = 4;
constexpr size_t CHECK_LETTERS = 4;
const char ALPHABET[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// splitmix64's finalizer: it spreads every input bit over the whole word.
uint64_t mixed(uint64_t state) {
  state ^= state >> 30;
  state *= 0xBF58476D1CE4E5B9u;
  state ^= state >> 27;
  state *= 0x94D049BB133111EBu;
  state ^= state >> 31;
  return state;
}

void appendLetters(NativePath* text, uint64_t state, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    text->push_back(static_cast<NativePath::value_type>(ALPHABET[state % 62]));
    state /= 62;
  }
}

bool isLetterOrDigit(NativePath::value_type c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The check letters of the name kept in the temporary's and its random letters: FNV-1a over their
// code units, mixed.
NativePath checkOf(const NativePath& name, const NativePath& random) {
  uint64_t hash = 0xCBF29CE484222325u;
  for (const NativePath* part : {&name, &random}) {
    for (auto unit : *part) {
      hash ^= static_cast<uint64_t>(unit);
      hash *= 0x100000001B3u;
    }
    hash = mixed(hash);  // the boundary between the parts counts too
  }
  NativePath check;
  appendLetters(&check, hash, CHECK_LETTERS);
  return check;
}

// Letters from what differs from run to run, counted on from call to call, so that no two calls
// of one run give the same (for 62^4 calls).
NativePath randomLetters() {
  constexpr uint64_t NAMES = 62 * 62 * 62 * 62;
  static const uint64_t first = mixed(temporaryNameEntropy());
  static uint64_t counter = 0;
  NativePath letters;
  appendLetters(&letters, (first + counter++) % NAMES, RANDOM_LETTERS);
  return letters;
}

}  // namespace

NativePath temporaryName(const NativePath& directory, const NativePath& name) {
  const NativePath dot(1, '.');
  const NativePath kept = name.substr(0, MAX_NAME_IN_TEMPORARY);
  const NativePath random = randomLetters();
  return directory + dot + kept + dot + random + checkOf(kept, random);
}

bool isTemporaryName(const NativePath& entry) {
  constexpr size_t SUFFIX = RANDOM_LETTERS + CHECK_LETTERS;
  // "." + at least one character of the name + "." + the suffix.
  if (entry.size() < SUFFIX + 3 || entry[0] != '.') return false;
  const size_t dot = entry.size() - SUFFIX - 1;
  if (entry[dot] != '.' || dot - 1 > MAX_NAME_IN_TEMPORARY) return false;
  for (size_t i = dot + 1; i < entry.size(); ++i) {
    if (!isLetterOrDigit(entry[i])) return false;
  }
  const NativePath random = entry.substr(dot + 1, RANDOM_LETTERS);
  return entry.substr(dot + 1 + RANDOM_LETTERS) == checkOf(entry.substr(1, dot - 1), random);
}

}  // namespace platform
