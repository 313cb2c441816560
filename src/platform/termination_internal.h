// What the program undoes when it ends before its time, and how the platform's files keep it
// covered. On POSIX it ends so by a signal (SIGINT, SIGTERM, SIGHUP and the other signals whose
// default action ends the process), and everything here that a signal handler calls is
// async-signal-safe. On Windows it ends so by Ctrl-C, Ctrl-Break or the console window closing,
// whose handler runs on a thread of its own while the program's thread goes on. On both it also
// ends so by exitProgram, or by returning from main with work still open.
//
// One header for both systems: the pending files' list is the same code on both (pending_file.cpp),
// and what ends the program the same way (termination.cpp); termination_posix.cpp and
// termination_windows.cpp hold what differs, the hold on termination and the handlers. Only the
// platform's files include this.
#ifndef LOOPMIX_PLATFORM_TERMINATION_INTERNAL_H_
#define LOOPMIX_PLATFORM_TERMINATION_INTERNAL_H_

#include "platform/native_path.h"

namespace platform {

// Holds termination back until the matching allowTermination(), so that a temporary file and the
// note to remove it come and go together. Calls nest. On POSIX it blocks the signals that end the
// program. On Windows it holds the console's handler back, so that a message is also written
// whole: the handler takes the same hold before it cleans up, so it waits for the program's thread
// to let go.
void deferTermination();
void allowTermination();

class TerminationDeferred {
 public:
  TerminationDeferred() { deferTermination(); }
  ~TerminationDeferred() { allowTermination(); }
  TerminationDeferred(const TerminationDeferred&) = delete;
  TerminationDeferred& operator=(const TerminationDeferred&) = delete;
};

// Which early ends remove a noted file.
enum class EarlyEnd {
  // Every end before its owner kept or removed it: a signal (on Windows a console event),
  // exitProgram, or std::exit. An unfinished replacement.
  ANY,
  // Only an end by a signal (on Windows a console event); any other end keeps it. The intermediate
  // file, which a run that fails after the mix leaves for a look, but which a run cut short by the
  // user must not leave.
  SIGNAL,
};

// A temporary file that is removed when the program ends before the file has been kept or removed
// by its owner. The notes form a list that the termination handler walks; it is changed only while
// termination is deferred. On Windows the file is opened with FILE_SHARE_DELETE, so that it can be
// deleted while it is still open: the system removes it once the last handle is closed.
class PendingFile {
 public:
  PendingFile() = default;
  ~PendingFile() { forget(); }
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  // Notes path, to be removed by the ends that removedBy names. Call with termination deferred,
  // together with the file's creation.
  void note(NativePath path, EarlyEnd removedBy = EarlyEnd::ANY);

  // Removes the file, unless an early end has already removed it, and forgets it. False when
  // nothing was removed.
  bool remove();

  // Forgets the file without removing it: it has been kept.
  void forget();

  bool noted() const { return noted_; }
  const NativePath& path() const { return path_; }

 private:
  friend void removePendingFiles(bool bySignal);

  NativePath path_;
  PendingFile* previous_ = nullptr;
  PendingFile* next_ = nullptr;
  EarlyEnd removedBy_ = EarlyEnd::ANY;
  bool noted_ = false;
};

// Removes the noted files that an end of this kind removes (bySignal: every one), and forgets them
// all: the others are kept. Async-signal-safe on POSIX; on Windows call it with termination
// deferred.
void removePendingFiles(bool bySignal);

// The note of the intermediate file that createPlainFile() made (plain_file.h), removed by a
// signal only; one for the run.
PendingFile& plainFileNote();

// Deletes the entry of that name, as well as the system lets it, and never what a link of that
// name leads to; errno may change. False when nothing was deleted. Async-signal-safe on POSIX.
// Defined with each system's handlers.
bool deleteNativeFile(const NativePath& path);

// What every way out undoes: removes the pending files that the end removes (bySignal: an end by a
// signal or, on Windows, a console event) and puts the terminal back. Async-signal-safe on POSIX.
void cleanUp(bool bySignal);

// The cleanup of an end by std::exit or by returning from main, installed with std::atexit: the
// console written out, then cleanUp(), with termination deferred.
void cleanUpAtExit();

// POSIX: writes out what the console still holds, unless a write of it is under way.
// Async-signal-safe; defined with the console, whose buffer it reads. (The Windows handler runs on
// a thread of its own and writes the console out as the program does, with flushConsole.)
void flushConsoleOnSignal();

}  // namespace platform

#endif  // LOOPMIX_PLATFORM_TERMINATION_INTERNAL_H_
