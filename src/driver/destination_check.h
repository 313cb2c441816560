// Between the read and the mix stage: the destination looked at before any work goes into it.
#ifndef LOOPMIX_DRIVER_DESTINATION_CHECK_H_
#define LOOPMIX_DRIVER_DESTINATION_CHECK_H_

// Ends the program with "Unable to open " and the destination's name, before the mix and before
// TEMP.TAP is made, when the destination is the source itself under any of its names (the loop
// would take the place of the recording), or cannot be replaced as the finish stage replaces it
// (replacement_probe.h). The finish stage still asks again: the folder may change meanwhile.
void checkDestination();

#endif  // LOOPMIX_DRIVER_DESTINATION_CHECK_H_
