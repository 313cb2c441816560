// What the program undoes when it ends before its time: by a signal (SIGINT, SIGTERM, SIGHUP and
// the other signals whose default action ends the process), by exitProgram, or by returning from
// main with work still open. Everything here that a signal handler calls is async-signal-safe.
// Only the platform's *_posix.cpp files include this.
#ifndef LOOPMIX_PLATFORM_TERMINATION_POSIX_H_
#define LOOPMIX_PLATFORM_TERMINATION_POSIX_H_

#include <string>

namespace platform {

// Holds back the signals that end the program until the matching allowTermination(), so that a
// temporary file and the note to remove it come and go together. Calls nest.
void deferTermination();
void allowTermination();

class TerminationDeferred {
 public:
  TerminationDeferred() { deferTermination(); }
  ~TerminationDeferred() { allowTermination(); }
  TerminationDeferred(const TerminationDeferred&) = delete;
  TerminationDeferred& operator=(const TerminationDeferred&) = delete;
};

// A temporary file that is removed when the program ends before the file has been kept or removed
// by its owner. The notes form a list that the signal handler walks; it is changed only while
// termination is deferred.
class PendingFile {
 public:
  PendingFile() = default;
  ~PendingFile() { forget(); }
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  // Notes path. Call with termination deferred, right after the file was created.
  void note(std::string path);

  // Removes the file, unless an early end has already removed it, and forgets it.
  void remove();

  // Forgets the file without removing it: it has been kept.
  void forget();

  bool noted() const { return noted_; }
  const std::string& path() const { return path_; }

 private:
  friend void removePendingFiles();

  std::string path_;
  PendingFile* previous_ = nullptr;
  PendingFile* next_ = nullptr;
  bool noted_ = false;
};

// Removes every noted file and forgets it. Async-signal-safe.
void removePendingFiles();

// Writes out what the console still holds, unless a write of it is under way. Async-signal-safe;
// defined with the console, whose buffer it reads.
void flushConsoleOnSignal();

}  // namespace platform

#endif  // LOOPMIX_PLATFORM_TERMINATION_POSIX_H_
