/*
 * Gives the program's arguments as UTF-8 by splitting the wide command line again, since a narrow
 * argv can lose characters outside the code page; the narrow argv is only the fallback.
 */
#include <windows.h>
#include <shellapi.h>

#include "platform/process_args.h"
#include "platform/win32/wide.h"

namespace tessel::platform {

std::vector<std::string> command_line_arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return {argv, argv + argc};
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) out.push_back(win32::to_utf8(wide[i]));
  LocalFree(wide);
  return out;
}

}  // namespace tessel::platform
