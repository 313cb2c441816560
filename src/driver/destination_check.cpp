#include "driver/destination_check.h"

#include <optional>

#include "driver/file_failure.h"
#include "driver/run_objects.h"
#include "platform/file_identity.h"
#include "platform/replacement_probe.h"

void checkDestination() {
  // Names cannot tell: `pad` and `pad.lp` both name PAD.WAV, and links, another case, "./" or ".."
  // give one file many names. Asked first, since the probe below makes a file beside it.
  std::optional<platform::FileIdentity> read = platform::fileIdentity(source.path.view());
  std::optional<platform::FileIdentity> written = platform::fileIdentity(destination.path.view());
  if (read && written && *read == *written) failOnFile("Unable to open ", destination.path.view());
  // Found now rather than after the whole mix, with TEMP.TAP left behind.
  if (!platform::replacementPossible(destination.path.view())) {
    failOnFile("Unable to open ", destination.path.view());
  }
}
