#include <windows.h>

#include <cstring>

#include "platform/file_identity.h"
#include "platform/unique_handle_windows.h"
#include "platform/wide_text_windows.h"

namespace platform {

// The handle asks for no access at all, only the file's attributes, so that a file that another
// program holds open without sharing, or one the user may not read, still tells who it is. Links
// and junctions on the way are followed; a folder is a file too (backup semantics).
std::optional<FileIdentity> fileIdentity(std::string_view path) {
  UniqueHandle file(CreateFileW(widePath(path).c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.valid()) return std::nullopt;
  FileIdentity identity;
  // ReFS numbers its files in 128 bits, of which the 64-bit index shows only a part.
  FILE_ID_INFO id = {};
  if (GetFileInformationByHandleEx(file.get(), FileIdInfo, &id, sizeof(id))) {
    identity.volume = id.VolumeSerialNumber;
    std::memcpy(&identity.fileLow, id.FileId.Identifier, sizeof(identity.fileLow));
    std::memcpy(&identity.fileHigh, id.FileId.Identifier + sizeof(identity.fileLow),
                sizeof(identity.fileHigh));
    return identity;
  }
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(file.get(), &information)) return std::nullopt;
  identity.volume = information.dwVolumeSerialNumber;
  identity.fileLow =
      (static_cast<uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
  return identity;
}

}  // namespace platform
