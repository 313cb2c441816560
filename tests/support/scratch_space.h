// Where a test works: a new, empty directory of scratch files that is removed again with
// everything in it, with small helpers to put files into it and look at what a program left there
// (the temporary files of a replacement among them), and the test process's working directory and
// environment variables set for a scope.
//
//   TemporaryDirectory dir;
//   dir.writeFile("snd/pad.wav", bytes);        // creates snd/ too
//   runProgram({.arguments = {"snd/pad.wav", "out"}, .workingDirectory = dir.path()});
//   std::optional<std::string> written = dir.readFile("OUT.WAV");
//   EXPECT_EQ(replacementFiles(dir.entries(), "OUT.WAV"), std::vector<std::string>{});
//
// Failures to set up the fixture are reported as test failures (ADD_FAILURE), never thrown.
#ifndef LOOPMIX_TESTS_SUPPORT_SCRATCH_SPACE_H_
#define LOOPMIX_TESTS_SUPPORT_SCRATCH_SPACE_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

class TemporaryDirectory {
 public:
  // A new directory under the system's temporary directory, named loopmix-test-<random>.
  TemporaryDirectory();
  // Removes the directory and everything in it.
  ~TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  // The directory's absolute path, without a trailing "/".
  const std::string& path() const { return path_; }

  // path() + "/" + relative; relative may name subdirectories ("snd/pad.wav").
  std::string pathOf(std::string_view relative) const;

  // Writes bytes as the file relative (replacing one of that name), creating the directories on
  // the way. False, with a test failure added, when that cannot be done.
  bool writeFile(std::string_view relative, std::string_view bytes) const;

  // Creates the directory relative and the ones on the way to it.
  bool makeDirectory(std::string_view relative) const;

  // The whole content of the file relative, or nothing when it cannot be read.
  std::optional<std::string> readFile(std::string_view relative) const;

  // True when an entry of that exact name exists (a file, directory or symbolic link, dangling
  // links included).
  bool exists(std::string_view relative) const;

  // The names in the directory relative ("" for the directory itself), sorted by bytes.
  std::vector<std::string> entries(std::string_view relative = "") const;

 private:
  std::string path_;
};

// Makes directory the current working directory for its lifetime, then goes back to the one
// before. For code under test that works on relative names.
class ScopedWorkingDirectory {
 public:
  explicit ScopedWorkingDirectory(const std::string& directory);
  ~ScopedWorkingDirectory();
  ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
  ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;

 private:
  std::string previous_;
};

// The temporary files that replacing a destination leaves while it writes: "." + the name + "."
// and a suffix, beside the destination. After any run there must be none.
// Those of entries (the names in a directory) that a replacement of name would use.
std::vector<std::string> replacementFiles(const std::vector<std::string>& entries,
                                          const std::string& name);

// The file through which runs in directory take turns with it on POSIX: named after the
// directory's device and inode, in /tmp. A run removes it as it lets go; one ended outright leaves
// it. Empty when the directory cannot be looked at.
std::string turnKeyOf(const std::string& directory);

// Sets (or removes) one environment variable of the test process for a scope, then puts back what
// was there. For code under test that reads the environment in process, such as the clock;
// a program run as a process gets its environment through ProgramRun instead.
//
//   ScopedEnvironment epoch("SOURCE_DATE_EPOCH", "1234");
//   ScopedEnvironment none("SOURCE_DATE_EPOCH", std::nullopt);  // unset
class ScopedEnvironment {
 public:
  ScopedEnvironment(std::string name, const std::optional<std::string>& value);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

}  // namespace test_support

#endif  // LOOPMIX_TESTS_SUPPORT_SCRATCH_SPACE_H_
