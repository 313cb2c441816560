// The cases of names found (and deleted) without regard to case, as the file stream tests of
// every system and of POSIX alone state them: a scratch directory filled with files and
// directories, a name asked for, and what is found.
#ifndef LOOPMIX_PLATFORM_FILE_STREAM_TEST_SUPPORT_H_
#define LOOPMIX_PLATFORM_FILE_STREAM_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/file_stream.h"
#include "support/scratch_space.h"

namespace platform {
namespace lookup_cases {

struct LookupCase {
  const char* comment;
  std::vector<std::string> files;        // each file holds its own name
  std::vector<std::string> directories;  // made before the files
  const char* asked;                     // relative to the directory
  const char* found;                     // the content read, or "(none)"
};

struct RemoveCase {
  const char* comment;
  std::vector<std::string> files;
  std::vector<std::string> directories;
  const char* asked;
  bool removed;
  std::vector<std::string> left;
};

// Reads a whole stream; the fixtures are small.
inline std::string readAll(Stream& stream) {
  std::string bytes;
  char buffer[256];
  while (uint32_t got = stream.read(buffer, sizeof(buffer))) bytes.append(buffer, got);
  return bytes;
}

// The content of the file that openForReading finds, or "(none)".
inline std::string contentFound(const std::string& path) {
  std::unique_ptr<Stream> file = openForReading(path);
  return file ? readAll(*file) : "(none)";
}

// Makes the directories, then the files, each file holding its own name.
inline void fill(const test_support::TemporaryDirectory& dir,
                 const std::vector<std::string>& directories,
                 const std::vector<std::string>& files) {
  for (const std::string& d : directories) dir.makeDirectory(d);
  for (const std::string& f : files) dir.writeFile(f, f);
}

inline void expectFound(const std::vector<LookupCase>& cases) {
  for (const LookupCase& c : cases) {
    SCOPED_TRACE(c.comment);
    test_support::TemporaryDirectory dir;
    fill(dir, c.directories, c.files);
    EXPECT_EQ(contentFound(dir.pathOf(c.asked)), c.found);
  }
}

inline void expectRemoved(const std::vector<RemoveCase>& cases) {
  for (const RemoveCase& c : cases) {
    SCOPED_TRACE(c.comment);
    test_support::TemporaryDirectory dir;
    fill(dir, c.directories, c.files);
    EXPECT_EQ(removeFile(dir.pathOf(c.asked)), c.removed);
    EXPECT_EQ(dir.entries(), c.left);
  }
}

}  // namespace lookup_cases
}  // namespace platform

#endif  // LOOPMIX_PLATFORM_FILE_STREAM_TEST_SUPPORT_H_
