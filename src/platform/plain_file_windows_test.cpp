// The intermediate file on Windows is never written through a reparse point of its name: a
// symbolic link, or a junction, planted as TEMP.TAP is refused and what it leads to stays as it
// was. Where the system does not let such a point be made here, the case skips and says so.
#include <windows.h>
// After windows.h, which it needs.
#include <winioctl.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "platform/plain_file.h"
#include "platform/unique_handle_windows.h"
#include "platform/wide_text_windows.h"
#include "support/scratch_space.h"

namespace platform {
namespace {

using test_support::TemporaryDirectory;
using Names = std::vector<std::string>;

// The layout of a mount point's reparse data (the system's headers keep it to the driver kit).
struct MountPointData {
  DWORD tag;
  WORD dataLength;
  WORD reserved;
  WORD substituteOffset;
  WORD substituteLength;
  WORD printOffset;
  WORD printLength;
  wchar_t paths[1024];
};

// Makes the empty directory junction a junction to the directory target (a full path).
bool makeJunction(const std::wstring& junction, const std::wstring& target) {
  if (!CreateDirectoryW(junction.c_str(), nullptr)) return false;
  UniqueHandle directory(CreateFileW(junction.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                     nullptr));
  if (!directory.valid()) return false;
  std::wstring substitute = L"\\??\\" + target;
  MountPointData data = {};
  data.tag = IO_REPARSE_TAG_MOUNT_POINT;
  WORD bytes = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
  data.substituteLength = bytes;
  data.printOffset = static_cast<WORD>(bytes + sizeof(wchar_t));
  std::memcpy(data.paths, substitute.c_str(), bytes);
  data.dataLength = static_cast<WORD>(4 * sizeof(WORD) + bytes + 2 * sizeof(wchar_t));
  DWORD returned = 0;
  DWORD size = static_cast<DWORD>(offsetof(MountPointData, substituteOffset) + data.dataLength);
  return DeviceIoControl(directory.get(), FSCTL_SET_REPARSE_POINT, &data, size, nullptr, 0,
                         &returned, nullptr) != 0;
}

bool isReparsePoint(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

TEST(PlainFileWindowsTest, ASymbolicLinkIsRefused) {
  for (bool targetExists : {true, false}) {
    SCOPED_TRACE(targetExists);
    TemporaryDirectory dir;
    if (targetExists) {
      ASSERT_TRUE(dir.writeFile("VICTIM", "precious"));
    }
    std::wstring link = wideFromUtf8(dir.pathOf("TEMP.TAP"));
    if (!CreateSymbolicLinkW(link.c_str(), L"VICTIM",
                             SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) ||
        !isReparsePoint(link)) {
      GTEST_SKIP() << "no symbolic link can be made here (the user may not, or the system "
                      "cannot: wine says it made one and makes nothing)";
    }
    EXPECT_EQ(createPlainFile(dir.pathOf("TEMP.TAP")), nullptr);
    EXPECT_EQ(dir.entries(), targetExists ? (Names{"TEMP.TAP", "VICTIM"}) : Names{"TEMP.TAP"});
    if (targetExists) {
      EXPECT_EQ(dir.readFile("VICTIM"), "precious");
    }
    EXPECT_TRUE(isReparsePoint(link));
  }
}

TEST(PlainFileWindowsTest, AJunctionIsRefused) {
  TemporaryDirectory dir;
  ASSERT_TRUE(dir.makeDirectory("ELSEWHERE"));
  std::wstring junction = wideFromUtf8(dir.pathOf("TEMP.TAP"));
  std::wstring target = wideFromUtf8(dir.pathOf("ELSEWHERE"));
  for (wchar_t& c : target) c = c == L'/' ? L'\\' : c;
  if (!makeJunction(junction, target) || !isReparsePoint(junction)) {
    GTEST_SKIP() << "no junction can be made here (the system cannot: wine)";
  }
  EXPECT_EQ(createPlainFile(dir.pathOf("TEMP.TAP")), nullptr);
  EXPECT_EQ(dir.entries("ELSEWHERE"), Names{});
  EXPECT_TRUE(isReparsePoint(junction));
}

}  // namespace
}  // namespace platform
