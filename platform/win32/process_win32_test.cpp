// Command lines by the Windows rules, and programs run for real.

#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

#include <atomic>

#include "platform/run_program.h"
#include "platform/spawn.h"
#include "platform/win32/command_line.h"
#include "platform/win32/wide.h"

namespace tessel::platform {
namespace {

// What a program started with `args` receives, as the system splits it.
std::vector<std::wstring> split_again(const std::vector<std::string>& args) {
  // The program path holds a space, so its quoting is exercised too; entry 0 is the program and is
  // left out of the result.
  std::wstring line = win32::command_line(L"C:\\Program Files\\x.exe", args);
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(line.c_str(), &count);
  std::vector<std::wstring> out;
  for (int i = 1; i < count; ++i) out.push_back(argv[i]);
  LocalFree(argv);
  return out;
}

TEST(Win32CommandLine, EveryArgumentReachesTheProgramAsGiven) {
  // The cases cover empty arguments, quotes, trailing backslashes that must be doubled before a
  // closing quote, UNC paths, non-ASCII text and shell characters that a direct command line
  // passes through unchanged.
  const std::vector<std::string> cases = {
      "plain",          "",         "two words",         "tab\there",      "a\"quote",     "\"",
      "ends\\",         "ends \\",  "C:\\Program Files\\", "back\\\\\"slash", "\\\\server\\share",
      "Grüße 日本",     "%PATH%",   "a&b|c>d",           "trailing space ", "^caret",
  };
  auto got = split_again(cases);
  ASSERT_EQ(got.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i]);
    EXPECT_EQ(got[i], win32::to_wide(cases[i]));
  }
}

TEST(Win32CommandLine, SimpleArgumentsStayUnquoted) {
  EXPECT_EQ(win32::quote_argument(L"simple"), L"simple");
  EXPECT_EQ(win32::quote_argument(L"C:\\dir\\"), L"C:\\dir\\");
  EXPECT_EQ(win32::quote_argument(L"a b\\"), L"\"a b\\\\\"");
  // An empty argument has to be quoted, or splitting would lose it.
  EXPECT_EQ(win32::quote_argument(L""), L"\"\"");
}

TEST(Win32Programs, AProgramRunsToItsEndWithItsOutputAndStatus) {
  // cmd runs three commands joined by &: one writes to standard output, one writes to standard
  // error, and exit 3 sets the status.
  auto out = run_program("cmd.exe", {"/c", "echo hello& echo oops 1>&2& exit 3"});
  ASSERT_TRUE(out) << out.error().text;
  EXPECT_EQ(out->status, 3);
  EXPECT_NE(out->out.find("hello"), std::string::npos);
  EXPECT_NE(out->err.find("oops"), std::string::npos);
  EXPECT_FALSE(out->cancelled);
}

TEST(Win32Programs, StopAndCancelEndTheProgram) {
  ProgramOptions stop;
  stop.stop_when = [] { return true; };
  // The loop counts with a step of 0, so it never ends and only stopping ends the program.
  auto stopped = run_program("cmd.exe", {"/c", "for /l %i in (1,0,2) do @rem"}, stop);
  ASSERT_TRUE(stopped);
  EXPECT_TRUE(stopped->stopped);
  EXPECT_EQ(stopped->status, -1);

  // The cancel flag is already set, so the run is cancelled at once.
  std::atomic<bool> cancel{true};
  ProgramOptions cancelled;
  cancelled.cancel = &cancel;
  auto out = run_program("cmd.exe", {"/c", "for /l %i in (1,0,2) do @rem"}, cancelled);
  ASSERT_TRUE(out);
  EXPECT_TRUE(out->cancelled);
}

TEST(Win32Programs, ProgramsAreFoundOnPathWithTheirExtensions) {
  auto cmd = find_program("cmd");
  ASSERT_TRUE(cmd) << cmd.error().text;
  EXPECT_NE(cmd->find("cmd.exe"), std::string::npos);
  EXPECT_FALSE(find_program("no-such-program-here"));
  // The helper runs in the given folder, and %CD% echoes that folder back in its output.
  auto helper = run_helper({"cmd.exe", {"/c", "echo %CD%"}, std::string("C:\\windows")}, 10000);
  ASSERT_TRUE(helper);
  EXPECT_EQ(helper->status, 0);
  EXPECT_NE(helper->out.find("C:\\windows"), std::string::npos);
}

}  // namespace
}  // namespace tessel::platform
