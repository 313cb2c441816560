#include "platform/path_split.h"

namespace platform {
namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

// Names have no length limits here and may begin with blanks (they are part of a POSIX name), so
// nothing is cut or skipped: a split always merges back to the name it came from. A leading "X:"
// is a drive, on POSIX too, so that names typed in that form keep their parts.
PathParts splitPath(std::string_view path) {
  PathParts parts;
  if (path.size() >= 2 && path[1] == ':') {
    parts.drive = std::string(path.substr(0, 2));
    path.remove_prefix(2);
  }
  size_t lastSeparator = std::string_view::npos;
  for (size_t i = 0; i < path.size(); ++i) {
    if (isSeparator(path[i])) lastSeparator = i;
  }
  size_t componentStart = lastSeparator == std::string_view::npos ? 0 : lastSeparator + 1;
  std::string_view component = path.substr(componentStart);
  // "." and ".." name directories, not a file with an extension.
  if (component == "." || component == "..") {
    parts.dir = std::string(path);
    return parts;
  }
  parts.dir = std::string(path.substr(0, componentStart));
  size_t dot = component.rfind('.');
  if (dot == std::string_view::npos) {
    parts.name = std::string(component);
  } else {
    parts.name = std::string(component.substr(0, dot));
    parts.ext = std::string(component.substr(dot));
  }
  return parts;
}

std::string mergePath(std::string_view drive, std::string_view dir, std::string_view name,
                      std::string_view ext) {
  std::string path;
  path.reserve(drive.size() + dir.size() + name.size() + ext.size() + 2);
  if (!drive.empty()) {
    path += drive[0];
    path += ':';
  }
  path += dir;
  // The separator goes only between a directory and what follows it: a directory that a split
  // left without one ("." or ".." at the end of a name) merges back unchanged.
  bool followed = !name.empty() || !ext.empty();
  if (followed && !dir.empty() && !isSeparator(dir.back())) path += hostSeparator();
  path += name;
  if (!ext.empty()) {
    if (ext[0] != '.') path += '.';
    path += ext;
  }
  return path;
}

}  // namespace platform
