// libFuzzer target: readCommandLine on any arguments, the input cut into arguments at its zero
// bytes. It must come to an end without printing or ending the program (the entry point prints
// the syntax text and ends it), and a line it takes must leave settings that a run can work with:
// two uppercased file names with the extension ".EWS" or ".WAV" and the flag that says which, and
// option numbers in their ranges. The same line read again gives the same settings.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "driver/command_line.h"
#include "driver/run_objects.h"
#include "driver/run_options.h"
#include "fuzz_check.h"
#include "platform/console.h"

using fuzzing::require;

namespace {

// Standard output goes to a file of its own, so that anything printed shows as its size.
bool outputCaught = false;

off_t printedBytes() {
  if (!outputCaught) {
    std::FILE* sink = std::tmpfile();
    require(sink != nullptr && ::dup2(::fileno(sink), STDOUT_FILENO) >= 0,
            "standard output caught");
    outputCaught = true;
  }
  platform::flushConsole();
  struct stat info;
  require(::fstat(STDOUT_FILENO, &info) == 0, "standard output examined");
  return info.st_size;
}

void requireFileName(const PathName& name, int16_t isWav) {
  std::string_view path = name.path.view();
  require(path.find_first_of("abcdefghijklmnopqrstuvwxyz") == std::string_view::npos,
          "a file name is uppercased");
  require(name.ext.view() == (isWav ? ".WAV" : ".EWS"), "the flag tells the extension");
  require(path.size() >= 4 && path.substr(path.size() - 4) == name.ext.view(),
          "the name ends in its extension");
}

struct Settings {
  std::string source, destination;
  int16_t sourceIsWav, destinationIsWav;
  uint16_t mixTimes;
  uint32_t destinationSize;
  int16_t randomMixing, zeroCorrection, memoryInfo, loopPoints, wideSources;
  bool operator==(const Settings&) const = default;
};

Settings settings() {
  return {std::string(source.path.view()),
          std::string(destination.path.view()),
          sourceIsWav,
          destinationIsWav,
          mixTimes,
          destinationSize,
          randomMixing,
          zeroCorrection,
          memoryInfo,
          loopPoints,
          wideSources};
}

bool readLine(const std::vector<const char*>& arguments) {
  resetCommandLine();
  return readCommandLine(static_cast<int>(arguments.size()), arguments.data());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Every argument ends at a zero byte; the last one at the end of the input.
  std::vector<std::string> texts(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      texts.emplace_back();
    } else {
      texts.back().push_back(static_cast<char>(data[i]));
    }
  }
  std::vector<const char*> arguments = {"loopmix"};
  for (const std::string& text : texts) arguments.push_back(text.c_str());

  off_t before = printedBytes();
  bool taken = readLine(arguments);
  require(printedBytes() == before, "reading the command line prints nothing");
  if (!taken) return 0;
  requireFileName(source, sourceIsWav);
  requireFileName(destination, destinationIsWav);
  require(mixTimes >= 1, "at least one pass");
  require(destinationSize >= 1 && destinationSize <= 0x3FFFFFFF,
          "a loop size whose TAPE length fits in 32 bits");
  Settings first = settings();
  require(readLine(arguments) && settings() == first, "the same line gives the same settings");
  return 0;
}
