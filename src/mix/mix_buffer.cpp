#include "mix/mix_buffer.h"

#include "formats/tape_file.h"
#include "mix/r250.h"
#include "platform/memory.h"

MixBuffer::MixBuffer(uint32_t cellCount)
    : size(cellCount),
      cells(static_cast<int32_t*>(platform::allocateNeeded(cellCount, sizeof(int32_t)))) {
  r250Init();
}

MixBuffer::~MixBuffer() { platform::releaseBlock(cells); }

// A sound held folded onto the loop is laid in lap by lap at once: the same sums, and the pass
// ends where its last sample would have.
void MixBuffer::addFoldedPass(const uint32_t* fold, uint32_t sampleCount, uint32_t sign) {
  uint32_t cell = position;
  for (uint32_t j = 0; j < size; ++j) {
    cells[cell] = static_cast<int32_t>(static_cast<uint32_t>(cells[cell]) + sign * fold[j]);
    cell = cell + 1 == size ? 0 : cell + 1;
  }
  position = static_cast<uint32_t>((uint64_t{position} + sampleCount) % size);
}

// The cells are added to as unsigned numbers, so that a sum beyond the signed range wraps modulo
// 2^32 as defined behaviour.
void MixBuffer::addPass(const WaveSample& source) {
  if (const uint32_t* fold = source.foldOnto(size)) {
    addFoldedPass(fold, source.sampleCount, 1);
    return;
  }
  for (uint32_t i = 0; i < source.sampleCount; ++i) {
    cells[position] = static_cast<int32_t>(static_cast<uint32_t>(cells[position]) +
                                           static_cast<uint32_t>(int32_t{source.samples[i]}));
    position = position + 1 == size ? 0 : position + 1;
  }
}

void MixBuffer::subtractPass(const WaveSample& source) {
  if (const uint32_t* fold = source.foldOnto(size)) {
    addFoldedPass(fold, source.sampleCount, UINT32_MAX);
    return;
  }
  for (uint32_t i = 0; i < source.sampleCount; ++i) {
    cells[position] = static_cast<int32_t>(static_cast<uint32_t>(cells[position]) -
                                           static_cast<uint32_t>(int32_t{source.samples[i]}));
    position = position + 1 == size ? 0 : position + 1;
  }
}

int writeTape(const MixBuffer& buffer, platform::Stream& stream) {
  return writeTapeCells(buffer.cells, buffer.size, buffer.loopStart, stream);
}
