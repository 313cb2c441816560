// Splitting a file name into drive, directory, base name and extension, and joining them again,
// by the host's rules. No part has a length limit.
#ifndef LOOPMIX_PLATFORM_PATH_SPLIT_H_
#define LOOPMIX_PLATFORM_PATH_SPLIT_H_

#include <string>
#include <string_view>

namespace platform {

struct PathParts {
  std::string drive;  // "X:" when the name starts with a letter and a colon, else empty
  std::string dir;    // up to and including the last "/" or "\", or empty
  std::string name;   // the last component without its extension
  std::string ext;    // the last "." of the last component and what follows, or empty
};

PathParts splitPath(std::string_view path);

// Joins parts so that mergePath of splitPath(p) gives p back. A directory that does not end in a
// separator gets the host's own (hostSeparator) before the name.
std::string mergePath(std::string_view drive, std::string_view dir, std::string_view name,
                      std::string_view ext);

// The separator that the host's own names use: "/" on POSIX, "\" on Windows.
char hostSeparator();

}  // namespace platform

#endif  // LOOPMIX_PLATFORM_PATH_SPLIT_H_
