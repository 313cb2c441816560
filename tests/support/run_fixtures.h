// What the end-to-end tests of whole runs share: the program's fixed console texts, the command
// line of a loop's settings, and a run of the program in a test's directory with a pinned clock.
#ifndef LOOPMIX_TESTS_SUPPORT_RUN_FIXTURES_H_
#define LOOPMIX_TESTS_SUPPORT_RUN_FIXTURES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/reference_loop.h"
#include "support/scratch_space.h"

namespace test_support {

// The two banner lines that every run prints first.
inline const std::string BANNER =
    "LOOPMIX Average sound generator v1.2\n"
    "Loop workshop, 07-01-1995\n";

// The syntax text, the answer to a command line that is not right.
inline const std::string SYNTAX_TEXT =
    "\nSyntax: LOOPMIX <source>[.WAV|.EWS] <destination>[.WAV|.EWS] [options]\n"
    "\nOptions:\n"
    " /T=xxxxx      Mix times [default=100]\n"
    " /S=xxxxx      Destination size [default=10240]\n"
    " /R            Disables random mixing\n"
    " /Z            Disables zero correction\n"
    " /M            Displays memory information\n";

// The progress lines of a mix of passes, each overwriting the one before, and the line end that
// closes them.
std::string progressLines(uint32_t passes);

// What a completed run of passes prints after the banner, reading source and writing destination
// (as the program names them, uppercased), without "/M".
std::string completedRunOutput(const std::string& source, uint32_t passes,
                               const std::string& destination);

// output with each memory line ("  ** " + kilobytes + "Kbytes available **\n") replaced by
// "<memory>\n"; a line that has the frame but no plain decimal number in it is a test failure.
std::string maskMemoryLines(const std::string& output);

// The kilobytes that each memory line of output shows, in order.
std::vector<uint64_t> memoryFigures(const std::string& output);

// The arguments that mix source into destination with settings' passes, size and ways: the two
// names, then "/R" for even offsets, "/Z" for passes that all add, "/T=" and "/S=". The random
// offsets' clock is the run's, not an option (loopmixIn's epoch).
std::vector<std::string> loopArguments(const std::string& source, const std::string& destination,
                                       const LoopSettings& settings);

// A run of loopmix with arguments in dir, its clock pinned to epoch seconds (SOURCE_DATE_EPOCH)
// so that a random mix can be reproduced; standard input /dev/null.
ProgramRun loopmixIn(const TemporaryDirectory& dir, std::vector<std::string> arguments,
                     const std::string& epoch = "1000");

}  // namespace test_support

#endif  // LOOPMIX_TESTS_SUPPORT_RUN_FIXTURES_H_
