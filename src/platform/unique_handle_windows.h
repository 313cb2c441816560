// A handle of the system that closes itself. Only the platform's Windows files (and their tests)
// include this.
#ifndef LOOPMIX_PLATFORM_UNIQUE_HANDLE_WINDOWS_H_
#define LOOPMIX_PLATFORM_UNIQUE_HANDLE_WINDOWS_H_

#include <windows.h>

namespace platform {

// The system hands out two values for "no handle": null from most calls and INVALID_HANDLE_VALUE
// from the file calls. Both count as none here.
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
  ~UniqueHandle() { reset(); }
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }

  // Gives the handle up without closing it.
  HANDLE release() {
    HANDLE handle = handle_;
    handle_ = nullptr;
    return handle;
  }

  // Closes the handle held, if any, and holds handle instead. False when the close failed.
  bool reset(HANDLE handle = nullptr) {
    bool closed = !valid() || CloseHandle(handle_) != 0;
    handle_ = handle;
    return closed;
  }

 private:
  HANDLE handle_ = nullptr;
};

}  // namespace platform

#endif  // LOOPMIX_PLATFORM_UNIQUE_HANDLE_WINDOWS_H_
