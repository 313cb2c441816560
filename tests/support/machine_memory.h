// How much memory the machine has, asked of the system apart from the program's own count.
#ifndef LOOPMIX_TESTS_SUPPORT_MACHINE_MEMORY_H_
#define LOOPMIX_TESTS_SUPPORT_MACHINE_MEMORY_H_

#include <cstdint>

namespace test_support {

// All the physical memory the machine has, in bytes; 0 when the system does not tell.
uint64_t physicalMemoryBytes();

}  // namespace test_support

#endif  // LOOPMIX_TESTS_SUPPORT_MACHINE_MEMORY_H_
