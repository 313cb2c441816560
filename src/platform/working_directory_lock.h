// Runs that share a working directory share its intermediate file, so they take turns with the
// directory.
#ifndef LOOPMIX_PLATFORM_WORKING_DIRECTORY_LOCK_H_
#define LOOPMIX_PLATFORM_WORKING_DIRECTORY_LOCK_H_

namespace platform {

// Waits until no other run in the current directory holds the directory, then holds it until
// releaseWorkingDirectory() or the end of the program, however it ends. Leaves no file in the
// directory: on POSIX the lock is on the directory itself and on a key named after the
// directory's device and inode in /tmp, which is all that a run can lock where the directory
// cannot be opened (mode 0333) or its file system has no locks for directories (NFS), and which
// goes again with the release or the program's end (only a run killed outright leaves it, for
// the next); on Windows a named mutex of the system, keyed by the directory's full path, also
// where the directory cannot be opened. A second call while held does nothing; the release must
// come from the thread that held it. False when nothing can be held: then the run must not touch
// the directory's intermediate file. Installs the termination handlers.
bool holdWorkingDirectory();
void releaseWorkingDirectory();

}  // namespace platform

#endif  // LOOPMIX_PLATFORM_WORKING_DIRECTORY_LOCK_H_
