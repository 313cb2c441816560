#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "platform/memory.h"
#include "platform/unique_handle_windows.h"

namespace platform {
namespace {

constexpr uint64_t UNLIMITED = std::numeric_limits<uint64_t>::max();

// The memory that a process has committed: what counts against a job's limit.
bool committedBy(HANDLE process, uint64_t* bytes) {
  PROCESS_MEMORY_COUNTERS_EX counters = {};
  counters.cb = sizeof(counters);
  if (!GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                            sizeof(counters))) {
    return false;
  }
  *bytes = counters.PrivateUsage;
  return true;
}

// What the processes of this process's job have committed together. The system tells only the
// peak of that, which is never less, so the peak stands in when a process of the job cannot be
// asked.
uint64_t committedByTheJob(const JOBOBJECT_EXTENDED_LIMIT_INFORMATION& limits) {
  std::vector<uint8_t> buffer(sizeof(JOBOBJECT_BASIC_PROCESS_ID_LIST) + 1024 * sizeof(ULONG_PTR));
  auto* list = reinterpret_cast<JOBOBJECT_BASIC_PROCESS_ID_LIST*>(buffer.data());
  if (!QueryInformationJobObject(nullptr, JobObjectBasicProcessIdList, list,
                                 static_cast<DWORD>(buffer.size()), nullptr) ||
      list->NumberOfProcessIdsInList < list->NumberOfAssignedProcesses) {
    return limits.PeakJobMemoryUsed;
  }
  uint64_t total = 0;
  for (DWORD i = 0; i < list->NumberOfProcessIdsInList; ++i) {
    DWORD id = static_cast<DWORD>(list->ProcessIdList[i]);
    uint64_t bytes = 0;
    bool known;
    if (id == GetCurrentProcessId()) {
      known = committedBy(GetCurrentProcess(), &bytes);
    } else {
      UniqueHandle process(
          OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_VM_READ, FALSE, id));
      known = process.valid() && committedBy(process.get(), &bytes);
    }
    if (!known) return limits.PeakJobMemoryUsed;
    total += bytes;
  }
  return total;
}

// What the limits of this process's job still leave it, if it is in a job that has any.
uint64_t availableInJob() {
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
  if (!QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &limits,
                                 sizeof(limits), nullptr)) {
    return UNLIMITED;  // not in a job
  }
  uint64_t left = UNLIMITED;
  DWORD flags = limits.BasicLimitInformation.LimitFlags;
  if ((flags & JOB_OBJECT_LIMIT_PROCESS_MEMORY) != 0) {
    uint64_t used = 0;
    if (committedBy(GetCurrentProcess(), &used)) {
      uint64_t limit = limits.ProcessMemoryLimit;
      left = used < limit ? limit - used : 0;
    }
  }
  if ((flags & JOB_OBJECT_LIMIT_JOB_MEMORY) != 0) {
    uint64_t limit = limits.JobMemoryLimit;
    uint64_t used = committedByTheJob(limits);
    uint64_t jobLeft = used < limit ? limit - used : 0;
    if (jobLeft < left) left = jobLeft;
  }
  return left;
}

// The physical memory that can be had now, within what the job allows and what is left of the
// process's address space (which on 64-bit Windows is never the least, but is counted as the
// address-space limit is on POSIX). The refusal and the figure that "/M" shows are this one number.
uint64_t available() {
  MEMORYSTATUSEX status = {};
  status.dwLength = sizeof(status);
  bool known = GlobalMemoryStatusEx(&status);
  uint64_t physical = known ? status.ullAvailPhys : UNLIMITED;
  uint64_t addressSpace = known ? status.ullAvailVirtual : UNLIMITED;
  uint64_t job = availableInJob();
  uint64_t least = physical < job ? physical : job;
  return addressSpace < least ? addressSpace : least;
}

}  // namespace

// The C library's blocks are in small pages whatever their size.
void* allocateZeroed(uint32_t count, uint32_t elementSize, BlockPages /*pages*/) {
  uint64_t bytes = static_cast<uint64_t>(count) * elementSize;
  if (bytes == 0 || bytes > static_cast<uint64_t>(std::numeric_limits<std::ptrdiff_t>::max())) {
    return nullptr;
  }
  if (bytes > available()) return nullptr;
  return std::calloc(static_cast<size_t>(bytes), 1);
}

void releaseBlock(void* block) { std::free(block); }

// The C runtime keeps its heap to itself; nothing to give back here.
void returnFreedMemory() {}

uint64_t freeMemoryBytes() {
  uint64_t bytes = available();
  return bytes == UNLIMITED ? 0 : bytes;
}

}  // namespace platform
