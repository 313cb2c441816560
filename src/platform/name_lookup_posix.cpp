#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/name_lookup.h"

namespace platform {
namespace {

// Any entry of that name counts, a symbolic link that leads nowhere too: it is used as written,
// so that whoever opens the result meets the link itself.
bool exists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// The entry of directory that equals component without regard to case, the first in byte order.
bool findIgnoringCase(const std::string& directory, std::string_view component,
                      std::string* found) {
  DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return false;
  bool any = false;
  while (struct dirent* entry = ::readdir(dir)) {
    std::string_view name(entry->d_name);
    if (!equalIgnoringCase(name, component)) continue;
    if (!any || name < std::string_view(*found)) *found = std::string(name);
    any = true;
  }
  ::closedir(dir);
  return any;
}

std::string join(std::string_view base, std::string_view component) {
  std::string path;
  path.reserve(base.size() + component.size() + 1);
  path.append(base);
  if (!base.empty() && base.back() != '/') path.push_back('/');
  path.append(component);
  return path;
}

}  // namespace

std::string resolveCaseBlind(std::string_view path) {
  std::string normalized(path);
  std::replace(normalized.begin(), normalized.end(), '\\', '/');
  std::string result;
  if (!normalized.empty() && normalized[0] == '/') result = "/";
  std::vector<std::string_view> components;
  std::string_view rest(normalized);
  while (!rest.empty()) {
    size_t slash = rest.find('/');
    std::string_view component = rest.substr(0, slash);
    if (!component.empty()) components.push_back(component);
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  bool trailingSlash = normalized.size() > 1 && normalized.back() == '/';
  for (size_t i = 0; i < components.size(); ++i) {
    std::string_view component = components[i];
    std::string asWritten = join(result, component);
    std::string match;
    if (component == "." || component == ".." || exists(asWritten)) {
      result = asWritten;
    } else if (findIgnoringCase(result, component, &match)) {
      result = join(result, match);
    } else {
      // Nothing of that name: the rest stays as written. For a new file that is its name.
      for (; i < components.size(); ++i) result = join(result, components[i]);
      break;
    }
  }
  if (trailingSlash) result.push_back('/');
  return result;
}

}  // namespace platform
