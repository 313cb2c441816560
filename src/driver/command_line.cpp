#include "driver/command_line.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "driver/run_objects.h"
#include "driver/run_options.h"
#include "platform/console.h"
#include "text/number_scan.h"
#include "text/path_name.h"
#include "text/text_string.h"

namespace {

// The largest numbers the options take. A loop of more samples would not fit the length field of
// the intermediate file (four bytes a sample in 32 bits); more mix times do not fit the setting.
constexpr uint64_t MAX_MIX_TIMES = 65535;
constexpr uint64_t MAX_DESTINATION_SIZE = 0x3FFFFFFF;

// An extension other than ".EWS" (compared byte for byte, so only the uppercasing before makes
// ".ews" count) is replaced by ".WAV" and the name put together again. False when the new name
// would be longer than a String holds.
bool settleExtension(PathName* name, int16_t* isWav) {
  if (name->ext.view() == ".EWS") return true;
  name->ext = String(".WAV");
  if (!name->rebuild()) return false;
  *isWav = 1;
  return true;
}

// "/T=" or "/S=" and a number. False when the "=" is missing, the number does not fit, or the
// setting is 0 afterwards; no number at all leaves the setting as it was.
template <typename Setting>
bool readNumber(const String& option, uint64_t maximum, Setting* setting) {
  if (option.chars[2] != '=') return false;
  uint64_t value = *setting;
  if (scanUnsigned(option.chars + 3, maximum, &value) == ScanResult::TOO_LARGE) return false;
  *setting = static_cast<Setting>(value);
  return *setting != 0;
}

// One option, already uppercased and beginning with "/". False when it is not a good one.
bool readOption(const String& option) {
  switch (option.chars[1]) {
    case 'M':
      memoryInfo = 1;
      return true;
    case 'R':
      randomMixing = 0;
      return true;
    case 'Z':
      zeroCorrection = 0;
      return true;
    case 'L':
      loopPoints = 1;
      return true;
    case 'W':
      wideSources = 1;
      return true;
    case 'T':
      return readNumber(option, MAX_MIX_TIMES, &mixTimes);
    case 'S':
      return readNumber(option, MAX_DESTINATION_SIZE, &destinationSize);
    default:  // any other letter, or none
      return false;
  }
}

}  // namespace

bool readCommandLine(int argumentCount, const char* const* arguments) {
  if (argumentCount < 3) return false;
  bool syntaxError = false;
  for (int i = 1; i < argumentCount; ++i) {
    std::string_view text(arguments[i]);
    if (text.size() > String::MAX_LENGTH) {
      syntaxError = true;
      continue;
    }
    String argument(text);
    argument.toUpper();
    if (i == 1) {
      source = PathName(argument);
      if (!settleExtension(&source, &sourceIsWav)) syntaxError = true;
    } else if (i == 2) {
      destination = PathName(argument);
      if (!settleExtension(&destination, &destinationIsWav)) syntaxError = true;
    } else if (argument.chars[0] != '/') {
      syntaxError = true;
      break;
    } else if (!readOption(argument)) {
      syntaxError = true;
    }
  }
  return !syntaxError;
}

bool readDroppedSource(const char* argument) {
  std::string_view text(argument);
  if (text.size() > String::MAX_LENGTH) return false;
  String name(text);
  name.toUpper();
  source = PathName(name);
  if (!settleExtension(&source, &sourceIsWav)) return false;
  std::string looped(source.name.view());
  looped += "LOOP";
  if (looped.size() > String::MAX_LENGTH) return false;
  destination = source;
  destination.name = String(looped);
  destinationIsWav = sourceIsWav;
  return destination.rebuild();
}

void printSyntax() {
  platform::print("\nSyntax: LOOPMIX <source>[.WAV|.EWS] <destination>[.WAV|.EWS] [options]\n");
  platform::print("\nOptions:\n");
  platform::print(" /T=xxxxx      Mix times [default=100]\n");
  platform::print(" /S=xxxxx      Destination size [default=10240]\n");
  platform::print(" /R            Disables random mixing\n");
  platform::print(" /Z            Disables zero correction\n");
  platform::print(" /M            Displays memory information\n");
}

void resetCommandLine() {
  resetRunOptions();
  source = PathName();
  destination = PathName();
}
