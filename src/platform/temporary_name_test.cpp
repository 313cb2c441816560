#include "platform/temporary_name.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace platform {
namespace {

NativePath native(const std::string& text) { return NativePath(text.begin(), text.end()); }

// The suffix is what keeps runs that replace the same destination at once apart, and a long name
// is cut so that the temporary's still fits a name's 255 characters.
TEST(TemporaryNameTest, BesideTheDestinationWithADifferentSuffixEachTime) {
  struct Case {
    const char* what;
    std::string directory;
    std::string name;
    std::string kept;  // of name
  };
  const Case cases[] = {
      {"a short name", "snd/", "OUT.WAV", "OUT.WAV"},
      {"no directory", "", "OUT.EWS", "OUT.EWS"},
      {"the longest name kept whole", "", std::string(200, 'n'), std::string(200, 'n')},
      {"a longer one, cut", "d/", std::string(254, 'n') + "X", std::string(200, 'n')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const NativePath prefix = native(c.directory + "." + c.kept + ".");
    std::set<NativePath> seen;
    for (int i = 0; i < 100; ++i) {
      NativePath temporary = temporaryName(native(c.directory), native(c.name));
      ASSERT_EQ(temporary.size(), prefix.size() + 8);
      EXPECT_EQ(temporary.substr(0, prefix.size()), prefix);
      for (auto character : temporary.substr(prefix.size())) {
        EXPECT_TRUE((character >= '0' && character <= '9') ||
                    (character >= 'A' && character <= 'Z') ||
                    (character >= 'a' && character <= 'z'));
      }
      seen.insert(temporary);
    }
    EXPECT_EQ(seen.size(), 100u);
  }
}

// A later run removes only what a run made: every name made passes, and what merely looks like one
// (a user's hidden backup, a made name with another destination or one letter changed) does not.
TEST(TemporaryNameTest, TellsItsOwnNamesFromLookalikes) {
  for (const char* name : {"OUT.WAV", "x", "MY LOOP.EWS"}) {
    for (int i = 0; i < 100; ++i) {
      NativePath made = temporaryName(NativePath(), native(name));
      ASSERT_TRUE(isTemporaryName(made)) << std::string(made.begin(), made.end());
    }
  }
  NativePath made = temporaryName(NativePath(), native("OUT.WAV"));
  NativePath suffix = made.substr(made.size() - 8);
  NativePath changed = made;
  changed.back() = changed.back() == 'a' ? 'b' : 'a';
  NativePath longest = temporaryName(NativePath(), native(std::string(300, 'n')));
  const NativePath lookalikes[] = {
      native(".song.wav.backup01"),     // a user's, of the very form
      native(".OTHER.WAV.") + suffix,   // the suffix of another destination's
      changed,                          // one letter changed
      made.substr(1),                   // no leading "."
      made.substr(0, made.size() - 1),  // a letter short
      native("..") + suffix,            // no name at all
      native(".OUT.WAV_") + suffix,     // no "." before the suffix
      native(".") + native(std::string(201, 'n')) + native(".") + suffix,  // a name never kept
  };
  EXPECT_TRUE(isTemporaryName(longest));
  for (const NativePath& entry : lookalikes) {
    EXPECT_FALSE(isTemporaryName(entry)) << std::string(entry.begin(), entry.end());
  }
}

}  // namespace
}  // namespace platform
