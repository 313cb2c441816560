// Checkpoint: what a long computation of the mix calls now and then between two steps of its
// work. The mix stage polls the keyboard there, so that Escape still cancels a mix whose passes
// were only recorded and are laid in afterwards by one large transform or by many runs. It may end
// the program. Null: nothing is called.
#ifndef LOOPMIX_MIX_CHECKPOINT_H_
#define LOOPMIX_MIX_CHECKPOINT_H_

#include <cstdint>

using Checkpoint = void (*)();

// About this many cell additions (a few milliseconds) lie between two checkpoints of the runs.
inline constexpr uint64_t CHECKPOINT_WORK = uint64_t{1} << 24;

inline void reachCheckpoint(Checkpoint checkpoint) {
  if (checkpoint != nullptr) checkpoint();
}

#endif  // LOOPMIX_MIX_CHECKPOINT_H_
