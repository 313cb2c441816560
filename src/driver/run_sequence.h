// The stages of a run, one after the other, once the command line has been read.
#ifndef LOOPMIX_DRIVER_RUN_SEQUENCE_H_
#define LOOPMIX_DRIVER_RUN_SEQUENCE_H_

// Reads the source into sample, makes sure that the destination can take its loop and is not the
// source, mixes it into the loop that TEMP.TAP holds, writes the destination from it, and deletes
// TEMP.TAP. A stage that fails ends the program there.
void runSequence();

#endif  // LOOPMIX_DRIVER_RUN_SEQUENCE_H_
