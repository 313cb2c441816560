#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>

#include <cstdio>
#include <fstream>

#include "support/forked_child.h"
#include "support/lock_waiters.h"

namespace test_support {

bool lockWaitersListed() { return std::ifstream("/proc/locks").good(); }

bool awaitLockWaiter(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return false;
  // /proc/locks names the locked file as major:minor:inode, the device numbers in hex.
  char file[64];
  std::snprintf(file, sizeof(file), " %02x:%02x:%llu ", ::major(info.st_dev), ::minor(info.st_dev),
                static_cast<unsigned long long>(info.st_ino));
  for (int waited = 0; waited < kPatienceMs; ++waited) {
    std::ifstream locks("/proc/locks");
    if (!locks) return false;
    for (std::string line; std::getline(locks, line);) {
      if (line.find("->") != std::string::npos && (line + " ").find(file) != std::string::npos) {
        return true;
      }
    }
    struct timespec pause = {0, 1000000};
    ::nanosleep(&pause, nullptr);
  }
  return false;
}

}  // namespace test_support
