#include <cerrno>
#include <utility>

#include "platform/termination_internal.h"

namespace platform {
namespace {

PendingFile* pendingFiles = nullptr;  // the newest note first

}  // namespace

void PendingFile::note(NativePath path, EarlyEnd removedBy) {
  TerminationDeferred deferred;
  forget();
  path_ = std::move(path);
  removedBy_ = removedBy;
  previous_ = nullptr;
  next_ = pendingFiles;
  if (next_ != nullptr) next_->previous_ = this;
  pendingFiles = this;
  noted_ = true;
}

bool PendingFile::remove() {
  TerminationDeferred deferred;
  bool removed = noted_ && deleteNativeFile(path_);
  forget();
  return removed;
}

void PendingFile::forget() {
  if (!noted_) return;
  TerminationDeferred deferred;
  if (previous_ != nullptr) {
    previous_->next_ = next_;
  } else {
    pendingFiles = next_;
  }
  if (next_ != nullptr) next_->previous_ = previous_;
  previous_ = next_ = nullptr;
  noted_ = false;
}

// A POSIX signal handler may have interrupted a call whose errno the program is about to read.
void removePendingFiles(bool bySignal) {
  int savedErrno = errno;
  while (PendingFile* file = pendingFiles) {
    if (bySignal || file->removedBy_ == EarlyEnd::ANY) deleteNativeFile(file->path_);
    pendingFiles = file->next_;
    if (pendingFiles != nullptr) pendingFiles->previous_ = nullptr;
    file->previous_ = file->next_ = nullptr;
    file->noted_ = false;
  }
  errno = savedErrno;
}

}  // namespace platform
