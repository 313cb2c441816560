// Names are found the way the program's users expect also on a case-sensitive file system: each
// component of a path that exists as written is used as written; otherwise the directory entry
// whose name equals it without regard to ASCII case (several: the first in byte order). "\" and
// "/" both separate directories. The POSIX side's file services find their names through here;
// on Windows the file systems ignore case themselves, and nothing there needs it.
#ifndef LOOPMIX_PLATFORM_NAME_LOOKUP_H_
#define LOOPMIX_PLATFORM_NAME_LOOKUP_H_

#include <string>
#include <string_view>

namespace platform {

// The path that path names by the rule above, with "/" for every separator. A file to be read and
// a file to be created or replaced are found alike: an existing entry that matches is the one
// used, and a component that cannot be found stays as written, as does everything after it. For a
// new file that is the name it gets; opening a missing file through it fails in the usual way.
std::string resolveCaseBlind(std::string_view path);

}  // namespace platform

#endif  // LOOPMIX_PLATFORM_NAME_LOOKUP_H_
