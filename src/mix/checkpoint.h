// Checkpoint: what a long computation of the mix reaches between two steps of its work, told how
// much of that work is done. The mix shows its progress there and polls the keyboard, so that the
// percentages keep up with passes that are laid in long after they were chosen, and Escape still
// cancels while that work goes on. It may end the program. Null: nothing is reached.
#ifndef LOOPMIX_MIX_CHECKPOINT_H_
#define LOOPMIX_MIX_CHECKPOINT_H_

#include <cstdint>

class Checkpoint {
 public:
  // done of total steps of the computation are behind it (done at most total, never less than at
  // the call before).
  virtual void reached(uint64_t done, uint64_t total) = 0;

 protected:
  Checkpoint() = default;
  ~Checkpoint() = default;
  Checkpoint(const Checkpoint&) = default;
  Checkpoint& operator=(const Checkpoint&) = default;
};

// About this many cell additions (a few milliseconds) lie between two checkpoints of the runs.
inline constexpr uint64_t CHECKPOINT_WORK = uint64_t{1} << 24;

inline void reachCheckpoint(Checkpoint* checkpoint, uint64_t done, uint64_t total) {
  if (checkpoint != nullptr) checkpoint->reached(done, total);
}

// A part of a larger computation: its own steps counted into its owner's, from first on, so that
// a step of it reports first + done of the owner's total.
class CheckpointPart final : public Checkpoint {
 public:
  CheckpointPart(Checkpoint* owner, uint64_t first, uint64_t ownerTotal)
      : owner_(owner), first_(first), ownerTotal_(ownerTotal) {}
  void reached(uint64_t done, uint64_t /*total*/) override {
    reachCheckpoint(owner_, first_ + done, ownerTotal_);
  }

 private:
  Checkpoint* owner_;
  uint64_t first_;
  uint64_t ownerTotal_;
};

#endif  // LOOPMIX_MIX_CHECKPOINT_H_
