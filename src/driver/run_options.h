// The option settings of a run and the flags that steer it. They are plain globals with static
// initial values: the command line sets the options, and afterwards only the mix changes
// addNextPass. Flags are 16-bit integers holding 0 or 1.
#ifndef LOOPMIX_DRIVER_RUN_OPTIONS_H_
#define LOOPMIX_DRIVER_RUN_OPTIONS_H_

#include <cstdint>

inline constexpr uint16_t DEFAULT_MIX_TIMES = 100;
inline constexpr uint32_t DEFAULT_DESTINATION_SIZE = 10240;

extern int16_t sourceIsWav;       // the source's extension is not ".EWS"
extern int16_t destinationIsWav;  // the destination's extension is not ".EWS"
extern int16_t addNextPass;       // the next mixing pass adds the source (0: subtracts it)
extern uint16_t mixTimes;         // passes of the mix ("/T=")
extern uint32_t destinationSize;  // samples in the loop ("/S=")
extern int16_t randomMixing;      // passes start at random offsets ("/R" clears it)
extern int16_t zeroCorrection;    // passes add and subtract by turns ("/Z" clears it: all add)
extern int16_t memoryInfo;        // print the free memory at each step ("/M" sets it)
// Beyond the original program's options, each off unless given, so that a run without them makes
// the very bytes it always made.
extern int16_t loopPoints;   // a WAV loop gets a "smpl" chunk with its loop points ("/L" sets it)
extern int16_t wideSources;  // WAV sources of 24 and 32 bits, float, EXTENSIBLE ("/W" sets it)
// Not an option: the program built to lay every pass in literally, walking the whole source once
// per pass, sets it; the benchmarks time the program against that one.
extern int16_t literalPasses;

// Puts every setting back to its initial value, for tests that read several command lines.
void resetRunOptions();

#endif  // LOOPMIX_DRIVER_RUN_OPTIONS_H_
