// Terminals and typed commands, with stand-in terminals on a temp PATH.
#include "core/launch/terminal.h"

#include <gtest/gtest.h>

#include "test_support/stand_ins.h"

namespace tessel {
namespace {

using testing::ScopedEnv;
using testing::StandIns;

// The console hands $SHELL's value to the terminal unchanged. The path need not exist, because the
// recording terminals never run it.
constexpr const char* kShell = "/bin/test-login-shell";
constexpr const char* kTerminals[] = {"x-terminal-emulator", "xterm", "myterm", "pwsh"};

struct TerminalCase {
  const char* name;
  std::vector<std::string> installed;  // stand-ins on PATH; "broken:NAME" cannot be executed
  std::optional<std::string> terminal_env;
  std::optional<std::string> shell;
  std::string want_program;            // empty when an error is wanted
  std::vector<std::string> want_args;  // "PWSH" stands for the stand-in's path
  std::string want_error;
};

TEST(TerminalHere, ShellChoicesAndFallBack) {
  // Some of the cases traced. A broken x-terminal-emulator is found but can't start, so the
  // console skips it and xterm runs the shell. "PowerShell" isn't "powershell", so it falls to the
  // console even with pwsh present. Powershell's terminal list includes xterm.
  const TerminalCase cases[] = {
      {"auto: the desktop terminal", {"x-terminal-emulator", "xterm"}, {}, std::nullopt, "x-terminal-emulator", {}, ""},
      {"wt is auto", {"x-terminal-emulator"}, {}, "wt", "x-terminal-emulator", {}, ""},
      {"$TERMINAL first", {"x-terminal-emulator", "myterm"}, "myterm", std::nullopt, "myterm", {}, ""},
      {"no desktop terminal: the console in xterm", {"xterm"}, {}, std::nullopt, "xterm", {"-e", kShell}, ""},
      {"desktop terminal cannot start: another terminal", {"broken:x-terminal-emulator", "xterm"}, {}, std::nullopt,
       "xterm", {"-e", kShell}, ""},
      {"no terminal at all", {}, {}, std::nullopt, "", {}, "program not found"},
      {"powershell", {"pwsh", "xterm"}, {}, "powershell", "xterm", {"-e", "PWSH", "-NoExit"}, ""},
      {"powershell has no fall-back", {"x-terminal-emulator", "xterm"}, {}, "powershell", "", {}, "program not found"},
      {"choice compared exactly", {"pwsh", "x-terminal-emulator"}, {}, "PowerShell", "x-terminal-emulator",
       {"-e", kShell}, ""},
      {"cmd: the console", {"x-terminal-emulator", "xterm"}, {}, "cmd", "x-terminal-emulator", {"-e", kShell}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StandIns s;
    ScopedEnv env;
    s.use(env);
    env.set("SHELL", kShell);
    if (c.terminal_env) {
      env.set("TERMINAL", *c.terminal_env);
    } else {
      env.unset("TERMINAL");
    }
    for (const auto& program : c.installed) {
      if (program.rfind("broken:", 0) == 0) {
        // The file is on PATH and executable, so it is found, but its missing interpreter makes
        // the start fail.
        testing::write_file(s.bin() + "/" + program.substr(7), "#!/no/such/interpreter\n");
        chmod((s.bin() + "/" + program.substr(7)).c_str(), 0755);
      } else {
        s.add_recorder(program);
      }
    }
    // Quotes and a substitution in the folder name show that the working folder is set directly,
    // not through a shell.
    const std::string folder = s.dir() / "it's a \"folder\" $(x)";
    testing::make_dir(folder);

    auto started = terminal_here(folder, c.shell);
    if (!c.want_error.empty()) {
      ASSERT_FALSE(started.ok());
      EXPECT_EQ(started.error(), c.want_error);
      continue;
    }
    ASSERT_TRUE(started.ok()) << started.error();
    auto records = s.wait_for(c.want_program);
    ASSERT_EQ(records.size(), 1u);
    std::vector<std::string> want = c.want_args;
    for (auto& a : want) {
      if (a == "PWSH") a = s.bin() + "/pwsh";
    }
    EXPECT_EQ(records[0].args, want);
    EXPECT_EQ(records[0].cwd, folder);
    // The pause lets any unwanted second start record itself before the other terminals are
    // checked to be untouched.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (const char* other : kTerminals) {
      if (other != c.want_program) {
        EXPECT_TRUE(s.records_of(other).empty()) << other << " was started too";
      }
    }
  }
}

// x-terminal-emulator is found but can't start in the missing folder. With no $TERMINAL and no
// xterm, the console finds no other terminal, so its "program not found" gives way to the desktop
// terminal's own ENOENT text.
TEST(TerminalHere, AMissingFolderIsReported) {
  StandIns s;
  ScopedEnv env;
  s.use(env);
  env.unset("TERMINAL");
  s.add_recorder("x-terminal-emulator");
  auto started = terminal_here(s.dir() / "gone", std::nullopt);
  ASSERT_FALSE(started.ok());
  EXPECT_EQ(started.error(), "No such file or directory (os error 2)");
}

// A stand-in terminal that records its start, then runs what follows "-e",
// as a real terminal would.
void add_working_terminal(StandIns& s, const std::string& name) {
  // When -e comes first, the script shifts it off and replaces itself with the rest, so the sh -c
  // line really runs.
  s.add_recorder(name, "[ \"$1\" = -e ] && shift && exec \"$@\"");
}

TEST(RunCommand, TheTextReachesShAsOneArgumentAndTheTerminalStaysOpen) {
  StandIns s;
  ScopedEnv env;
  s.use(env);
  env.unset("TERMINAL");
  add_working_terminal(s, "x-terminal-emulator");
  // $SHELL names a recorder, so the script's final exec of the user's shell shows up as a record
  // made in the working folder.
  env.set("SHELL", s.add_recorder("after-shell"));
  const std::string cwd = s.dir() / "work dir";
  testing::make_dir(cwd);
  // The doubled spaces, the joined 'it''s', $HOME and the trailing comment are all left to sh.
  // HOME is expanded only when the command runs, so setting it afterwards still counts.
  const std::string command = "printf '%s|' \"two  words\" 'it''s' $HOME > out.txt; pwd -P >> out.txt # comment";
  env.set("HOME", "/home/someone");

  ASSERT_TRUE(run_command(cwd, command).ok());
  auto terminal = s.wait_for("x-terminal-emulator");
  ASSERT_EQ(terminal.size(), 1u);
  EXPECT_EQ(terminal[0].cwd, cwd);
  // The six arguments are -e, /bin/sh, -c, the script, "sh" as $0 and the command as $1.
  ASSERT_EQ(terminal[0].args.size(), 6u);
  EXPECT_EQ(terminal[0].args[1], "/bin/sh");
  EXPECT_EQ(terminal[0].args.back(), command);  // unchanged

  // The command ran as typed in the folder, then the user's shell took over.
  auto shell = s.wait_for("after-shell");
  ASSERT_EQ(shell.size(), 1u);
  EXPECT_EQ(shell[0].cwd, cwd);
  std::ifstream out(cwd + "/out.txt");
  std::string text((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
  // pwd -P prints the physical folder, so this matches cwd only while the temp path has no links.
  EXPECT_EQ(text, "two  words|its|/home/someone|" + cwd + "\n");
}

TEST(RunCommand, ASyntaxErrorStillLeavesTheShellOpen) {
  StandIns s;
  ScopedEnv env;
  s.use(env);
  env.unset("TERMINAL");
  add_working_terminal(s, "xterm");
  env.set("SHELL", s.add_recorder("after-shell"));
  // The unmatched quote is a syntax error inside command eval, and sh still goes on to the exec of
  // $SHELL.
  ASSERT_TRUE(run_command(s.dir().path(), "echo \"unterminated").ok());
  EXPECT_EQ(s.wait_for("after-shell").size(), 1u);
}

TEST(RunCommand, Failures) {
  StandIns s;
  ScopedEnv env;
  s.use(env);
  env.unset("TERMINAL");
  auto none = run_command(s.dir().path(), "ls");
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error(), "program not found");
  s.add_recorder("xterm");
  // With xterm present, the missing working folder shows up as the system's errno 2 text.
  auto gone = run_command(s.dir() / "gone", "ls");
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(gone.error(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace tessel
