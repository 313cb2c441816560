// The linear passes of the adder (the runs over the cells, the folds, the transform's passes over
// its residues) go in pieces of PIECE places, a task each: 32 KiB of 32-bit words, which stay in
// a core's first-level cache while a task works on them, and enough of them for every thread to
// have some on all but the shortest loops.
#ifndef LOOPMIX_CONVOLVE_PIECES_H_
#define LOOPMIX_CONVOLVE_PIECES_H_

#include <cstdint>

inline constexpr uint32_t PIECE = uint32_t{1} << 13;

// The pieces of places places, the last one perhaps shorter.
inline uint32_t piecesOf(uint64_t places) {
  return static_cast<uint32_t>((places + PIECE - 1) / PIECE);
}

#endif  // LOOPMIX_CONVOLVE_PIECES_H_
