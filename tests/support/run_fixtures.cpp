#include "support/run_fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

namespace test_support {

std::string progressLines(uint32_t passes) {
  std::string lines;
  uint32_t previous = UINT32_MAX;
  for (uint32_t pass = 1; pass <= passes; ++pass) {
    uint32_t percentage = pass * 100 / passes;
    if (percentage == previous) continue;
    previous = percentage;
    lines += "  Working " + std::to_string(percentage) + "% < Press ESC to cancel >\r";
  }
  return lines + "\n";
}

std::string completedRunOutput(const std::string& source, uint32_t passes,
                               const std::string& destination) {
  return BANNER + "  Reading " + source + "\n" + progressLines(passes) +
         "  Normalizing gain\n  Writing " + destination + "\n";
}

std::string maskMemoryLines(const std::string& output) {
  static const std::string MEMORY_LINE_START = "  ** ";
  static const std::string MEMORY_LINE_END = "Kbytes available **\n";
  std::string masked;
  for (size_t i = 0; i < output.size();) {
    size_t end = output.compare(i, MEMORY_LINE_START.size(), MEMORY_LINE_START) == 0
                     ? output.find(MEMORY_LINE_END, i)
                     : std::string::npos;
    if (end == std::string::npos) {
      masked += output[i++];
      continue;
    }
    std::string number =
        output.substr(i + MEMORY_LINE_START.size(), end - i - MEMORY_LINE_START.size());
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
      ADD_FAILURE() << "memory line without a number: " << number;
    }
    masked += "<memory>\n";
    i = end + MEMORY_LINE_END.size();
  }
  return masked;
}

std::vector<uint64_t> memoryFigures(const std::string& output) {
  static const std::string MEMORY_LINE_START = "  ** ";
  std::vector<uint64_t> figures;
  for (size_t at = output.find(MEMORY_LINE_START); at != std::string::npos;
       at = output.find(MEMORY_LINE_START, at + 1)) {
    figures.push_back(std::strtoull(output.c_str() + at + MEMORY_LINE_START.size(), nullptr, 10));
  }
  return figures;
}

std::vector<std::string> loopArguments(const std::string& source, const std::string& destination,
                                       const LoopSettings& settings) {
  std::vector<std::string> arguments = {source, destination};
  if (!settings.random) arguments.push_back("/R");
  if (!settings.alternate) arguments.push_back("/Z");
  arguments.push_back("/T=" + std::to_string(settings.passes));
  arguments.push_back("/S=" + std::to_string(settings.size));
  return arguments;
}

ProgramRun loopmixIn(const TemporaryDirectory& dir, std::vector<std::string> arguments,
                     const std::string& epoch) {
  ProgramRun run;
  run.arguments = std::move(arguments);
  run.workingDirectory = dir.path();
  run.environment["SOURCE_DATE_EPOCH"] = epoch;
  return run;
}

}  // namespace test_support
