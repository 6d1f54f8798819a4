// This process's command-line arguments as UTF-8 text.
#pragma once

#include <string>
#include <vector>

namespace tessel::platform {

// The arguments, the program's name first. On POSIX they are `argv` as
// given; on Windows they are read from the UTF-16 command line and split by
// the system's rules, never through the ANSI code page (which would lose
// every character it can't hold).
std::vector<std::string> command_line_arguments(int argc, char** argv);

}  // namespace tessel::platform
