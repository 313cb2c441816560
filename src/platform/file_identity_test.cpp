#include "platform/file_identity.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>

#include "support/scratch_space.h"

namespace platform {
namespace {

using test_support::TemporaryDirectory;

// A folder of its own with pad.wav in snd/, and a second name made for it as the case says.
enum class Other { NONE, HARD_LINK, SYMBOLIC_LINK, COPY };

struct NameCase {
  const char* what;
  Other other;       // made as snd/other.wav before the names are compared
  std::string name;  // the second name, from the folder
  bool sameFile;     // the second name leads to snd/pad.wav itself
};

// Every way of writing the one file's name is the file; a copy of its bytes is another file, and a
// name that leads nowhere has no identity at all.
TEST(FileIdentityTest, NamesOfOneFileAndOfOthers) {
  const NameCase cases[] = {
      {"the same name", Other::NONE, "snd/pad.wav", true},
      {"upper case, as the program holds names", Other::NONE, "SND/PAD.WAV", true},
      {"a backslash between the parts", Other::NONE, "snd\\pad.wav", true},
      {"dot and dot-dot on the way", Other::NONE, "./snd/../snd/./pad.wav", true},
      {"a hard link", Other::HARD_LINK, "snd/other.wav", true},
      {"a symbolic link", Other::SYMBOLIC_LINK, "SND/OTHER.WAV", true},
      {"a copy of its bytes", Other::COPY, "snd/other.wav", false},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryDirectory dir;
    ASSERT_TRUE(dir.writeFile("snd/pad.wav", "the recording"));
    std::error_code failed;
    const std::filesystem::path pad = dir.pathOf("snd/pad.wav");
    const std::filesystem::path other = dir.pathOf("snd/other.wav");
    switch (c.other) {
      case Other::NONE:
        break;
      case Other::HARD_LINK:
        std::filesystem::create_hard_link(pad, other, failed);
        break;
      case Other::SYMBOLIC_LINK:
        std::filesystem::create_symlink("pad.wav", other, failed);
        break;
      case Other::COPY:
        std::filesystem::copy_file(pad, other, failed);
        break;
    }
    if (failed || (c.other != Other::NONE && !dir.exists("snd/other.wav"))) {
      // Windows lets only some users make symbolic links, and wine makes none.
      std::cout << "[ SKIPPED  ] " << c.what << ": cannot be made here (" << failed.message()
                << ")\n";
      continue;
    }
    std::optional<FileIdentity> first = fileIdentity(dir.pathOf("snd/pad.wav"));
    std::optional<FileIdentity> second = fileIdentity(dir.pathOf(c.name));
    ASSERT_TRUE(first.has_value());
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(*first == *second, c.sameFile);
  }
}

TEST(FileIdentityTest, NoFileNoIdentity) {
  TemporaryDirectory dir;
  ASSERT_TRUE(dir.writeFile("snd/pad.wav", "the recording"));
  EXPECT_FALSE(fileIdentity(dir.pathOf("snd/loop.wav")).has_value());
  EXPECT_FALSE(fileIdentity(dir.pathOf("loops/pad.wav")).has_value());
  std::error_code failed;
  std::filesystem::create_symlink("gone.wav", dir.pathOf("snd/dangling.wav"), failed);
  if (!failed && dir.exists("snd/dangling.wav")) {
    EXPECT_FALSE(fileIdentity(dir.pathOf("snd/dangling.wav")).has_value());
  }
  // A folder is no file to compare with, but a name of one: it has an identity of its own.
  std::optional<FileIdentity> folder = fileIdentity(dir.pathOf("snd"));
  std::optional<FileIdentity> file = fileIdentity(dir.pathOf("snd/pad.wav"));
  ASSERT_TRUE(folder.has_value());
  ASSERT_TRUE(file.has_value());
  EXPECT_FALSE(*folder == *file);
}

}  // namespace
}  // namespace platform
