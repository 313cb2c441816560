// macOS's count of the free memory, by host_statistics64() (free_memory_posix.h). No build on
// Linux compiles it: CMake finds the call on macOS alone.
#include "platform/free_memory_posix.h"

#if LOOPMIX_HAVE_HOST_STATISTICS64

#include <mach/mach.h>

namespace platform {
namespace {

// mach_host_self() hands out a reference to the host port on every call; it is given back here.
class HostPort {
 public:
  HostPort() : port_(mach_host_self()) {}
  ~HostPort() { mach_port_deallocate(mach_task_self(), port_); }
  HostPort(const HostPort&) = delete;
  HostPort& operator=(const HostPort&) = delete;
  host_t get() const { return port_; }

 private:
  host_t port_;
};

}  // namespace

// The free and the inactive pages. The purgeable pages are not added: they lie on the
// active and inactive queues too, and would be counted twice. The counts are of the kernel's
// pages, whose size host_page_size() tells; vm_page_size is the process's own, which differs for
// a program that runs translated on Apple silicon.
bool freeFromHostStatistics(uint64_t* bytes) {
  HostPort host;
  vm_size_t pageSize = 0;
  if (host_page_size(host.get(), &pageSize) != KERN_SUCCESS || pageSize == 0) return false;
  vm_statistics64_data_t pages = {};
  mach_msg_type_number_t count = HOST_VM_INFO64_COUNT;
  if (host_statistics64(host.get(), HOST_VM_INFO64, reinterpret_cast<host_info64_t>(&pages),
                        &count) != KERN_SUCCESS) {
    return false;
  }
  uint64_t freePages = static_cast<uint64_t>(pages.free_count) + pages.inactive_count;
  *bytes = freePages * static_cast<uint64_t>(pageSize);
  return true;
}

}  // namespace platform

#endif  // LOOPMIX_HAVE_HOST_STATISTICS64
