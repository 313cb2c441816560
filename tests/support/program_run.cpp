#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "support/program_run.h"

namespace test_support {
namespace {

// The file a command word names: as written when it has a "/", else the first on PATH.
std::string onPath(const std::string& word) {
  if (word.find('/') != std::string::npos) return word;
  const char* path = std::getenv("PATH");
  std::istringstream directories(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string directory; std::getline(directories, directory, ':');) {
    std::filesystem::path candidate = std::filesystem::path(directory) / word;
    std::error_code error;
    if (std::filesystem::is_regular_file(candidate, error)) return candidate.string();
  }
  return word;
}

std::string quoted(const std::string& word) {
  std::string result = "'";
  for (char c : word) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return result + "'";
}

}  // namespace

const std::string& programUnderTest() {
  static const std::string program = [] {
    const char* named = std::getenv("LOOPMIX_PROGRAM");
    return std::string(named != nullptr && named[0] != '\0' ? named : LOOPMIX_BINARY_PATH);
  }();
  return program;
}

const std::vector<std::string>& programLauncher() {
  static const std::vector<std::string> launcher = [] {
    std::vector<std::string> words;
    const char* text = std::getenv("LOOPMIX_LAUNCHER");
    std::istringstream stream(text != nullptr ? text : "");
    for (std::string word; stream >> word;) words.push_back(words.empty() ? onPath(word) : word);
    return words;
  }();
  return launcher;
}

std::string programCommandLine() {
  std::string command;
  for (const std::string& word : programLauncher()) command += quoted(word) + " ";
  return command + quoted(programUnderTest());
}

namespace {

// The system the program under test is built for, as LOOPMIX_PROGRAM_SYSTEM names it, else as the
// program's file name ends (with suffix).
bool programSystemIs(const char* system, const std::string& suffix) {
  const char* named = std::getenv("LOOPMIX_PROGRAM_SYSTEM");
  if (named != nullptr && named[0] != '\0') return std::string(named) == system;
  const std::string& program = programUnderTest();
  return program.size() >= suffix.size() &&
         program.compare(program.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

bool programForWindows() {
  static const bool windows = programSystemIs("windows", ".exe");
  return windows;
}

bool programForWasi() {
  static const bool wasi = programSystemIs("wasi", ".wasm");
  return wasi;
}

std::string notInBrowserBuild(const std::string& needs) {
  if (!programForWasi()) return "";
  return "the program under test is the browser build (WASI), and this test needs " + needs;
}

std::string posixOnly(const std::string& needs) {
  if (!programForWindows()) return "";
  return "the program under test is built for Windows, and this test needs " + needs;
}

std::string addressSpaceLimitUnfit() {
  if (programLauncher().empty()) return "";
  return "the program runs under LOOPMIX_LAUNCHER (" + programLauncher().front() +
         "), whose own memory a limit on the address space would count";
}

}  // namespace test_support
