#include "mix/word_tally.h"

WordTally::WordTally() : counts_(WORDS) {}

uint32_t WordTally::wordsLeft() const {
  uint32_t left = 0;
  for (uint32_t word = 0; word < WORDS; ++word) left += counts_.data()[word] != 0 ? 1u : 0u;
  return left;
}

void WordTally::recordInto(MixPlan& plan, const MixBuffer& buffer) {
  int32_t* counts = counts_.data();
  uint32_t offset = 0;
  int64_t weight = 0;
  bool open = false;
  // Passes at start, after every start taken so far: merged with the last, or the next entry.
  auto take = [&](uint32_t start, int64_t passes) {
    if (open && start == offset) {
      weight += passes;
      return;
    }
    if (open && weight != 0) plan.recordNet(offset, weight);
    offset = start;
    weight = passes;
    open = true;
  };
  // The starts of the words rise with them, all but the last word's (which lies past the loop and
  // starts at 0): that one is taken in its place.
  const uint16_t last = static_cast<uint16_t>(WORDS - 1);
  bool lastWaiting = counts[last] != 0;
  const uint32_t lastStart = lastWaiting ? buffer.startOfWord(last) : 0;
  for (uint32_t word = 0; word < last; ++word) {
    if (counts[word] == 0) continue;
    const uint32_t start = buffer.startOfWord(static_cast<uint16_t>(word));
    if (lastWaiting && lastStart <= start) {
      take(lastStart, counts[last]);
      lastWaiting = false;
    }
    take(start, counts[word]);
  }
  if (lastWaiting) take(lastStart, counts[last]);
  if (open && weight != 0) plan.recordNet(offset, weight);
  for (uint32_t word = 0; word < WORDS; ++word) counts[word] = 0;
}
