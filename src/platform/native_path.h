// A file's name as the system's own calls take it: bytes on POSIX, UTF-16 on Windows (made by
// widePath). The platform's code for both systems holds a name in it that it hands back to the
// system later, unchanged (the pending files). Only the platform's files include this; it is the
// one platform header that picks by the system, since a type cannot be chosen by a file's name.
#ifndef LOOPMIX_PLATFORM_NATIVE_PATH_H_
#define LOOPMIX_PLATFORM_NATIVE_PATH_H_

#include <string>

namespace platform {

#ifdef _WIN32
using NativePath = std::wstring;
#else
using NativePath = std::string;
#endif

}  // namespace platform

#endif  // LOOPMIX_PLATFORM_NATIVE_PATH_H_
