// The mix stage of a run: the source in sample mixed into a loop of destinationSize samples, left
// in TEMP.TAP for the finish stage.
#ifndef LOOPMIX_DRIVER_MIX_STAGE_H_
#define LOOPMIX_DRIVER_MIX_STAGE_H_

// Creates the MixBuffer, mixes sample into it by the run's options (mix_engine.h), polling the
// keyboard for Escape, and writes the buffer, turned to begin at its loop start, to TEMP.TAP. The
// buffer is released before it returns, so it is never in memory beside the finished loop.
// It gathers the run's options and objects into the engine's MixSettings and sets addNextPass to
// what the passes left it; everything below it takes its settings as arguments.
void mixStage();

#endif  // LOOPMIX_DRIVER_MIX_STAGE_H_
