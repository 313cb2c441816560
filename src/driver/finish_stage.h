// The last stage of a run: the finished loop from TEMP.TAP into the destination file.
#ifndef LOOPMIX_DRIVER_FINISH_STAGE_H_
#define LOOPMIX_DRIVER_FINISH_STAGE_H_

// Reads TEMP.TAP into sample, names the sample after the destination and writes the destination
// with the writer its extension names. The destination is replaced whole or not at all; any
// failure ends the program and leaves TEMP.TAP behind.
void finishStage();

#endif  // LOOPMIX_DRIVER_FINISH_STAGE_H_
