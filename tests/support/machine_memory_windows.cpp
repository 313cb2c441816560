#include <windows.h>

#include "support/machine_memory.h"

namespace test_support {

uint64_t physicalMemoryBytes() {
  MEMORYSTATUSEX status = {};
  status.dwLength = sizeof(status);
  return GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
}

}  // namespace test_support
