// A Windows command line made of separate arguments. A program receives
// one string and splits it itself, by the C runtime's rules (the same as
// CommandLineToArgvW): an argument with a space, a tab or a quote (or an
// empty one) goes in quotes, a quote inside is escaped with a backslash,
// and backslashes are doubled only where they come before a quote. So each
// argument reaches the program exactly as given.
#pragma once

#include <string>
#include <vector>

namespace tessel::platform::win32 {

// One argument in the form the C runtime splits back to it.
std::wstring quote_argument(const std::wstring& arg);

// The program's path, then each argument, quoted and separated by spaces.
std::wstring command_line(const std::wstring& program, const std::vector<std::string>& args);

}  // namespace tessel::platform::win32
