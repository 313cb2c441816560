#include "mix/pass_offsets.h"

uint32_t evenOffset(uint32_t pass, uint32_t passes, uint32_t size) {
  uint32_t offset = ((pass - 1u) * size) / passes;
  return offset < size ? offset : 0;
}

uint32_t passOffset(const MixBuffer& buffer, bool randomMixing, uint32_t pass, uint32_t passes) {
  return randomMixing ? buffer.randomStart() : evenOffset(pass, passes, buffer.size);
}
