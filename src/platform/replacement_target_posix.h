// Where a replacement (replacement_file.h) goes on POSIX: the file that a name reaches through its
// symbolic links, and its directory. Only the platform's *_posix.cpp files (and the *_wasi.cpp
// ones, whose files are POSIX ones) include this.
#ifndef LOOPMIX_PLATFORM_REPLACEMENT_TARGET_POSIX_H_
#define LOOPMIX_PLATFORM_REPLACEMENT_TARGET_POSIX_H_

#include <string>

namespace platform {

// "a/b/c" gives "a/b/", "c" gives "".
std::string directoryOf(const std::string& path);

// Follows the symbolic links at the last component of *path until it names something that is not
// a link (or nothing): the file that writing through the name would reach, so that the rename
// replaces that file in its own directory and leaves the link as it is. A relative link is read
// from the link's directory. False for a loop, or a link that cannot be read.
bool followLinks(std::string* path);

// Forces directory's entries (empty: the current directory's) to disk after a rename in it, as
// well as the system lets it.
void syncDirectory(const std::string& directory);

}  // namespace platform

#endif  // LOOPMIX_PLATFORM_REPLACEMENT_TARGET_POSIX_H_
