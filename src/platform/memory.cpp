#include "platform/memory.h"

#include "platform/termination.h"

namespace platform {

void refuseMemory() { fatal("Insufficient memory\n"); }

}  // namespace platform
