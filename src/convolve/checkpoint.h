// Checkpoint: what a long computation reaches between two steps of its work, told how much of that
// work is done, always on the calling thread while no task of it runs. The caller shows its
// progress there and polls for a cancel, so the work stays prompt to both however long it is; it
// may end the program. Null: nothing is reached.
#ifndef LOOPMIX_CONVOLVE_CHECKPOINT_H_
#define LOOPMIX_CONVOLVE_CHECKPOINT_H_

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

#endif  // LOOPMIX_CONVOLVE_CHECKPOINT_H_
