// The name of a replacement's temporary file, beside its destination: "." + the destination's name
// + "." + eight letters and digits, the last four of which are a check of the name and the first
// four, so that a later run can tell such a file from a user's that only looks like one. Only the
// platform's files include this.
#ifndef LOOPMIX_PLATFORM_TEMPORARY_NAME_H_
#define LOOPMIX_PLATFORM_TEMPORARY_NAME_H_

#include <cstddef>
#include <cstdint>

#include "platform/native_path.h"

namespace platform {

// How many names a replacement tries, each with a new suffix, before it gives up: another run
// (or anything else) may have taken one.
inline constexpr int TEMPORARY_NAME_ATTEMPTS = 100;

// Of the destination's name, so that the temporary's fits the 255 of a name.
inline constexpr size_t MAX_NAME_IN_TEMPORARY = 200;

// directory (empty, or ending in a separator) + "." + name's first MAX_NAME_IN_TEMPORARY
// characters + "." + a suffix that differs from run to run and from call to call, and checks
// itself.
NativePath temporaryName(const NativePath& directory, const NativePath& name);

// Whether entry (a name in a directory, without the directory) is one that temporaryName() makes:
// its form, and its check. A user's file passes only by a chance of one in 62^4 (some 15 million)
// among those of the very form ".NAME.XXXXXXXX".
bool isTemporaryName(const NativePath& entry);

// What differs from run to run, for the suffix: the clock and the process's id. Defined with each
// system's replacement.
uint64_t temporaryNameEntropy();

}  // namespace platform

#endif  // LOOPMIX_PLATFORM_TEMPORARY_NAME_H_
