// The first stage of a run: the source file into sample.
#ifndef LOOPMIX_DRIVER_READ_STAGE_H_
#define LOOPMIX_DRIVER_READ_STAGE_H_

// Opens source, reads it with the reader its extension names and closes it again. Ends the
// program when it cannot be opened or holds no sound.
void readStage();

#endif  // LOOPMIX_DRIVER_READ_STAGE_H_
