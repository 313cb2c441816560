// The name by which runs in one directory find each other's mutex. Only the platform's Windows
// files (and their tests) include this.
#ifndef LOOPMIX_PLATFORM_WORKING_DIRECTORY_LOCK_WINDOWS_H_
#define LOOPMIX_PLATFORM_WORKING_DIRECTORY_LOCK_WINDOWS_H_

#include <string>

namespace platform {

// The name of the mutex of the current directory, the same however the directory was reached (a
// name in another case, a relative or a short name, a link or a junction on the way), also where
// the directory cannot be opened; empty when not even the current directory's name can be had.
std::wstring workingDirectoryMutexName();

}  // namespace platform

#endif  // LOOPMIX_PLATFORM_WORKING_DIRECTORY_LOCK_WINDOWS_H_
