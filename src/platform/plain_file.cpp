#include "platform/plain_file.h"

#include "platform/termination_internal.h"

namespace platform {

PendingFile& plainFileNote() {
  static PendingFile note;
  return note;
}

bool removePlainFile() { return plainFileNote().remove(); }

}  // namespace platform
