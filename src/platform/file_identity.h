// Which file a name leads to: two names are one file when the system says they are, however they
// are written (another case, "./", "..", a hard or a symbolic link). The run compares its source
// and its destination by it, so that a loop never takes the place of its own recording.
#ifndef LOOPMIX_PLATFORM_FILE_IDENTITY_H_
#define LOOPMIX_PLATFORM_FILE_IDENTITY_H_

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

// On POSIX the device and the inode; on Windows the volume's serial number and the file's ID on it
// (128 bits where the file system gives them, else the 64 of its file index).
struct FileIdentity {
  uint64_t volume = 0;
  uint64_t fileHigh = 0;
  uint64_t fileLow = 0;

  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of the file that path leads to, found as openForReading finds a name (on POSIX
// without regard to case, file_stream.h), symbolic links followed; nothing when path leads to no
// file at all (nothing of that name, a link that leads nowhere, a folder on the way missing).
std::optional<FileIdentity> fileIdentity(std::string_view path);

}  // namespace platform

#endif  // LOOPMIX_PLATFORM_FILE_IDENTITY_H_
