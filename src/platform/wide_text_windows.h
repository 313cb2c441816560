// Text between the program and the system's wide calls: the program holds every name as UTF-8, the
// system takes and gives UTF-16. Only the platform's Windows files (and their tests) include this.
#ifndef LOOPMIX_PLATFORM_WIDE_TEXT_WINDOWS_H_
#define LOOPMIX_PLATFORM_WIDE_TEXT_WINDOWS_H_

#include <string>
#include <string_view>

namespace platform {

// The text as UTF-16. Bytes that are not UTF-8 become U+FFFD, as the system converts them.
std::wstring wideFromUtf8(std::string_view text);

// The text as UTF-8. A lone surrogate becomes U+FFFD.
std::string utf8FromWide(std::wstring_view text);

// A name for the wide file calls. One that is, or whose full path is, too long for the calls'
// classic limit (MAX_PATH) is given as that full path with the "\\?\" prefix that lifts the limit
// (made once by the system's own rules, "/" to "\", "." and ".." resolved); any other goes as
// written, so that every rule of the system applies to it as to any program's name (a drive's own
// current directory, a device such as NUL).
std::wstring widePath(std::string_view path);

// The full path that path names, "." and ".." resolved, relative to the current directory; empty
// when the system cannot make one.
std::wstring fullPath(const std::wstring& path);

}  // namespace platform

#endif  // LOOPMIX_PLATFORM_WIDE_TEXT_WINDOWS_H_
