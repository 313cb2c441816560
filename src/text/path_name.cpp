#include "text/path_name.h"

#include <string>

#include "platform/path_split.h"

namespace {

// A missing part stays a String without a buffer; a present one is built from its text.
String partString(const std::string& part) { return part.empty() ? String() : String(part); }

}  // namespace

PathName::PathName(const String& fileName) : path(fileName) {
  platform::PathParts parts = platform::splitPath(fileName.view());
  drive = partString(parts.drive);
  dir = partString(parts.dir);
  name = partString(parts.name);
  ext = partString(parts.ext);
}

bool PathName::rebuild() {
  std::string merged = platform::mergePath(drive.view(), dir.view(), name.view(), ext.view());
  if (merged.size() > String::MAX_LENGTH) return false;
  *this = PathName(String(merged));
  return true;
}
