// Whether a file opened by its name is the entry of that name itself. Windows marks its symbolic
// links and junctions as reparse points, which a handle opened with FILE_FLAG_OPEN_REPARSE_POINT
// shows; wine does not mark the host's symbolic links to files as such, and opens what they lead to
// even with that flag. Only the name the system keeps for the file that a handle reaches tells them
// apart there. Only the platform's Windows files (and their tests) include this.
#ifndef LOOPMIX_PLATFORM_OWN_ENTRY_WINDOWS_H_
#define LOOPMIX_PLATFORM_OWN_ENTRY_WINDOWS_H_

#include <windows.h>

#include <string>

namespace platform {

// The full name of the file or directory that an open handle reaches, as the file system keeps it
// ("\\?\C:\..."): symbolic links and junctions on the way followed, every part in the case it has
// on disk. Empty when the system cannot tell (wine cannot for a name beyond MAX_PATH).
std::wstring finalPath(HANDLE handle);

enum class EntryReached {
  ITSELF,     // the file that path names in its directory
  ELSEWHERE,  // another file: what a link of that name leads to
  UNKNOWN,    // the system cannot tell the names
};

// What file, opened by path, reached: its name as the system keeps it against that of path's
// directory with path's last part.
EntryReached entryReached(HANDLE file, const std::wstring& path);

// Deletes the file that file (opened with DELETE access) reaches, through the handle: the name
// goes at once where the file system lets it (POSIX semantics), else once the last handle of it is
// closed. False when the system refuses.
bool deleteThrough(HANDLE file);

}  // namespace platform

#endif  // LOOPMIX_PLATFORM_OWN_ENTRY_WINDOWS_H_
