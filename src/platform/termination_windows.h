// What the program undoes when it ends before its time: by Ctrl-C, Ctrl-Break or the console
// window closing (whose handler runs on a thread of its own, while the program's thread goes on),
// by exitProgram, or by returning from main with work still open. Only the platform's Windows
// files include this.
#ifndef LOOPMIX_PLATFORM_TERMINATION_WINDOWS_H_
#define LOOPMIX_PLATFORM_TERMINATION_WINDOWS_H_

#include <string>

namespace platform {

// Holds the console's handler back until the matching allowTermination(), so that a temporary
// file and the note to remove it come and go together, and a message is written whole. Calls nest;
// the handler takes the same hold before it cleans up, so it waits for the program's thread to
// let go.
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
// by its owner. It is opened with FILE_SHARE_DELETE, so that it can be deleted while it is still
// open: the system removes it once the last handle is closed. The notes form a list that is changed
// only while termination is deferred.
class PendingFile {
 public:
  PendingFile() = default;
  ~PendingFile() { forget(); }
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  // Notes path. Call with termination deferred, right after the file was created.
  void note(std::wstring path);

  // Removes the file, unless an early end has already removed it, and forgets it.
  void remove();

  // Forgets the file without removing it: it has been kept.
  void forget();

  bool noted() const { return noted_; }
  const std::wstring& path() const { return path_; }

 private:
  friend void removePendingFiles();

  std::wstring path_;
  PendingFile* previous_ = nullptr;
  PendingFile* next_ = nullptr;
  bool noted_ = false;
};

// Removes every noted file and forgets it. Call with termination deferred.
void removePendingFiles();

}  // namespace platform

#endif  // LOOPMIX_PLATFORM_TERMINATION_WINDOWS_H_
