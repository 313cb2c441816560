// MixSettings: what the mix of one run is asked to do. The mix stage gathers them from the run's
// options, so that the mixing engine takes everything it works with as arguments and depends on
// nothing of the driver.
#ifndef LOOPMIX_MIX_MIX_SETTINGS_H_
#define LOOPMIX_MIX_MIX_SETTINGS_H_

#include <cstdint>

#include "platform/machine.h"

struct MixSettings {
  uint16_t mixTimes = 1;       // passes, 1 to 65535
  bool randomMixing = true;    // passes start at random offsets; false: evenly spaced
  bool zeroCorrection = true;  // passes add and subtract by turns; false: every pass adds
  bool addFirst = true;        // whether the first pass adds
  // Every pass walks the whole source as it comes, as the plain loop does: the reference that the
  // fast mix is checked and timed against. The cells and the console are the same either way.
  bool literalPasses = false;
  // Prints the free memory after "  Creating mix buffer\n" ("/M"); null: neither is printed.
  void (*printMemoryLine)() = nullptr;
  // Called before the first pass, before each pass of the literal loop and every few hundred
  // passes recorded, before each percentage shown and at every step of long work (so at least
  // every few milliseconds); the run polls the keyboard for Escape there. Null: nothing is called.
  void (*poll)() = nullptr;
  // The threads and vector instructions the fast mix may use; the cells come out the same.
  platform::Machine machine;
};

#endif  // LOOPMIX_MIX_MIX_SETTINGS_H_
