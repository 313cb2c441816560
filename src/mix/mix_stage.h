// The heart of a run: the source in sample mixed into a loop of destinationSize samples, left in
// TEMP.TAP for the finish stage.
#ifndef LOOPMIX_MIX_MIX_STAGE_H_
#define LOOPMIX_MIX_MIX_STAGE_H_

// Runs mixTimes passes into a new MixBuffer (the keyboard polled for Escape and the progress shown
// before each), normalises the gain, finds the loop start and writes the buffer, turned to begin
// there, to TEMP.TAP. The buffer is released before it returns.
void mixStage();

// How the passes are laid into the buffer. The literal way walks the whole source once per pass;
// it is kept as the reference that the fast way is checked and timed against.
enum class PassMethod { fast, literal };
extern PassMethod passMethod;

#endif  // LOOPMIX_MIX_MIX_STAGE_H_
