#include "driver/run_objects.h"

// All in this one file, so that they are built in the order written here and destroyed in the
// reverse one: sample first, then destination, then source.
PathName source;
PathName destination;
std::unique_ptr<platform::Stream> currentFile;
WaveSample sample;
