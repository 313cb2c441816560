// The objects that live through a whole run: the two file names, the file that the running stage
// has open and the one sound that passes from stage to stage. They are built before the run
// starts (source, destination, then sample) and destroyed after it in the reverse order, also when
// the program ends early with exit code 1, so sample releases its array and an open file is
// closed on every way out.
#ifndef LOOPMIX_DRIVER_RUN_OBJECTS_H_
#define LOOPMIX_DRIVER_RUN_OBJECTS_H_

#include <memory>
#include <string_view>

#include "platform/stream.h"
#include "sample/wave_sample.h"
#include "text/path_name.h"

// The intermediate file of the mix, in the current directory.
inline constexpr std::string_view TEMPORARY_FILE_NAME = "TEMP.TAP";

// The first and the second argument, uppercased and with their extension settled. Their path is
// the name under which the file is opened and that the messages show.
extern PathName source;
extern PathName destination;

// The file of the running stage (the source, TEMP.TAP or the destination); null between stages.
// Only one file is open at a time.
extern std::unique_ptr<platform::Stream> currentFile;

// The sound: the source as read, later the finished loop.
extern WaveSample sample;

#endif  // LOOPMIX_DRIVER_RUN_OBJECTS_H_
