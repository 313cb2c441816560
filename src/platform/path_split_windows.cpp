#include "platform/path_split.h"

namespace platform {

char hostSeparator() { return '\\'; }

}  // namespace platform
