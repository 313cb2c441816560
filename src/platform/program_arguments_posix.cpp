#include "platform/program_arguments.h"

namespace platform {

ProgramArguments::ProgramArguments(int count, char** values) : count_(count), values_(values) {}

}  // namespace platform
