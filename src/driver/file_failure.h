// The messages of a stage that cannot go on with a file: the message, the file's name as the
// program holds it (uppercased), a line end; then the program ends with exit code 1.
#ifndef LOOPMIX_DRIVER_FILE_FAILURE_H_
#define LOOPMIX_DRIVER_FILE_FAILURE_H_

#include <string_view>

[[noreturn]] void failOnFile(std::string_view message, std::string_view path);

#endif  // LOOPMIX_DRIVER_FILE_FAILURE_H_
