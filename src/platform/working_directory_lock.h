// Runs that share a working directory share its intermediate file, so they take turns with the
// directory.
#ifndef LOOPMIX_PLATFORM_WORKING_DIRECTORY_LOCK_H_
#define LOOPMIX_PLATFORM_WORKING_DIRECTORY_LOCK_H_

namespace platform {

// Waits until no other run in the current directory holds the directory, then holds it until
// releaseWorkingDirectory() or the end of the program, however it ends. Leaves no file behind: on
// POSIX the lock is on the directory itself, on Windows a named mutex of the system, keyed by the
// directory's full path. A second call while held does nothing; the release must come from the
// thread that held it. False when the directory cannot be held (it cannot be opened, its file
// system has no locks for directories, as NFS, or the mutex cannot be had).
bool holdWorkingDirectory();
void releaseWorkingDirectory();

}  // namespace platform

#endif  // LOOPMIX_PLATFORM_WORKING_DIRECTORY_LOCK_H_
