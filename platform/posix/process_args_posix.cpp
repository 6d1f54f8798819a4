/*
 * Copies the argc entries of argv, program name included, into strings.
 */
#include "platform/process_args.h"

namespace tessel::platform {

std::vector<std::string> command_line_arguments(int argc, char** argv) { return {argv, argv + argc}; }

}  // namespace tessel::platform
