#include "mix/pass_offsets.h"

uint32_t evenOffset(uint32_t pass, uint32_t passes, uint32_t size) {
  uint32_t offset = ((pass - 1u) * size) / passes;
  return offset < size ? offset : 0;
}

void choosePassOffset(MixBuffer& buffer, bool randomMixing, uint32_t pass, uint32_t passes) {
  if (randomMixing) {
    buffer.chooseRandomStart();
  } else {
    buffer.position = evenOffset(pass, passes, buffer.size);
  }
}
