// PathName: one file name, whole and split into drive, directory, base name and extension, so that
// the program can look at the extension, change it and put the name together again.
#ifndef LOOPMIX_TEXT_PATH_NAME_H_
#define LOOPMIX_TEXT_PATH_NAME_H_

#include "text/text_string.h"

struct PathName {
  PathName() = default;

  // path is a copy of fileName; the other four are its parts. A part the name does not have is a
  // String without a buffer.
  explicit PathName(const String& fileName);

  // Joins drive, dir, name and ext into a new path and splits that again, so that afterwards path
  // and the parts agree. False, with nothing changed, when the joined name is longer than a String
  // holds.
  [[nodiscard]] bool rebuild();

  // Declared in this order: assigned in it, destroyed in the reverse one.
  String path;
  String drive;
  String dir;
  String name;
  String ext;
};

#endif  // LOOPMIX_TEXT_PATH_NAME_H_
