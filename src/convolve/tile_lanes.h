// The tile that the tap kernels (lapped_taps, sample_taps) hold in vector registers while a round
// of taps is added to it: four lanes of 32 bits, what every processor's vector registers hold
// (SSE2, NEON), eight of them a tile. The compilers' vector types keep the tile in registers, where
// a plain array was left in memory.
#ifndef LOOPMIX_CONVOLVE_TILE_LANES_H_
#define LOOPMIX_CONVOLVE_TILE_LANES_H_

#include <cstdint>
#include <cstring>

namespace tile_lanes {

typedef uint32_t Lanes __attribute__((vector_size(16)));
constexpr uint32_t LANES = 4;
constexpr uint32_t TILE_VECTORS = 8;
constexpr uint32_t PORTABLE_TILE = LANES * TILE_VECTORS;
// The taps added to the tiles of cells in one round: few enough that their values stay in the
// cache from one tile to the next.
constexpr uint32_t TAP_ROUND = 16;

inline Lanes loadLanes(const uint32_t* at) {
  Lanes lanes;
  std::memcpy(&lanes, at, sizeof(lanes));
  return lanes;
}

}  // namespace tile_lanes

#endif  // LOOPMIX_CONVOLVE_TILE_LANES_H_
