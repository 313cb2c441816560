// What whole runs of the program start from and print, for end-to-end tests that compare a run's
// output whole and look at the files it left.
#ifndef LOOPMIX_TESTS_SUPPORT_RUN_FIXTURES_H_
#define LOOPMIX_TESTS_SUPPORT_RUN_FIXTURES_H_

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

// The banner that every run prints first.
inline const std::string kRunBanner =
    "LOOPMIX Average sound generator v1.2\n"
    "Loop workshop, 07-01-1995\n";

// The progress lines of a mix of passes, each overwriting the one before, and the line end after
// them.
std::string progressLines(uint32_t passes);

// A mono 16-bit WAV source of count samples with both signs, large and small values and no
// obvious period, different for each seed; as text, for TemporaryDirectory::writeFile.
std::string sourceWav(uint32_t count, uint32_t seed = 12345);

// The names in a directory that a replacement of name would use for its temporary file: "." +
// name + "." and a suffix.
std::vector<std::string> replacementFiles(const std::vector<std::string>& entries,
                                          const std::string& name);

}  // namespace test_support

#endif  // LOOPMIX_TESTS_SUPPORT_RUN_FIXTURES_H_
