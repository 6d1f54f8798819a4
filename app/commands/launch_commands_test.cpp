// End to end through the real executable: drives, places, launch arguments,
// the launch commands' arguments, and the "Open with" chooser in a real
// window under Xvfb.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "app/records.h"
#include "test_support/stand_ins.h"

// The current environment, passed on to Xvfb by posix_spawnp.
extern char** environ;

namespace tessel {
namespace {

using testing::ProcessResult;
using testing::run_process;
using testing::ScopedEnv;
using testing::StandIns;
using testing::TempDir;
using testing::tessel_bin;
using testing::write_file;

TEST(PlaceCommands, DrivesFromTheMountTableNamedInTheEnvironment) {
  TempDir t;
  // The table mixes proc, NFS, optical and tmpfs mounts. Only the optical and network mounts
  // become drives, listed in path order rather than table order. Their missing mount points report
  // zero total and free space.
  write_file(t / "mounts",
             "proc /proc proc rw 0 0\n"
             "server:/export /mnt/no-such-nfs nfs4 rw 0 0\n"
             "/dev/sr0 /mnt/no-such-dvd iso9660 ro 0 0\n"
             "tmpfs /run/user/0 tmpfs rw 0 0\n");
  ScopedEnv env;
  // TESSEL_MOUNT_TABLE makes the command read this file instead of the system's table.
  env.set("TESSEL_MOUNT_TABLE", t / "mounts");
  ProcessResult r = run_process({tessel_bin(), "call", "drives"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            R"([{"path":"/mnt/no-such-dvd","label":"no-such-dvd","kind":"cd","total":0,"free":0},)"
            R"({"path":"/mnt/no-such-nfs","label":"no-such-nfs","kind":"network","total":0,"free":0}])"
            "\n");
}

TEST(PlaceCommands, PlacesOfTheHomeFolder) {
  TempDir t;
  testing::make_dir(t / "home/Music");
  testing::make_dir(t / "home/Desktop");
  ScopedEnv env;
  env.set("HOME", t / "home");
  env.set("XDG_CONFIG_HOME", t / "config");
  ProcessResult r = run_process({tessel_bin(), "call", "places"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string home = t / "home";
  // Home comes first, then Desktop and Music, each as an existing folder under it. Desktop is
  // listed before Music even though Music was made first.
  EXPECT_EQ(r.out, R"([{"id":"home","label":"Home","path":")" + home + R"("},{"id":"desktop","label":"Desktop","path":")" +
                       home + R"(/Desktop"},{"id":"music","label":"Music","path":")" + home + "/Music\"}]\n");
}

TEST(LaunchCommands, LaunchArgumentsLeaveOutSwitches) {
  const std::string line = "{\"id\":1,\"cmd\":\"launch_args\",\"args\":{}}\n";
  // The switches --minimized and -x are left out. The empty argument and b, even though b follows
  // -x, are kept in order. rpc mode wraps the list as {"id":1,"ok":...}.
  ProcessResult with = run_process({tessel_bin(), "rpc", "--minimized", "/data/my folder", "", "-x", "b"}, line);
  EXPECT_EQ(with.out, "{\"id\":1,\"ok\":[\"/data/my folder\",\"\",\"b\"]}\n");
  ProcessResult none = run_process({tessel_bin(), "call", "launch_args"});
  // Without extra arguments the list is empty.
  EXPECT_EQ(none.out, "[]\n");
}

TEST(LaunchCommands, ArgumentsAndAnswers) {
  StandIns s;
  ScopedEnv env;
  s.use(env);
  env.unset("TERMINAL");
  s.add_recorder("xdg-open");
  s.add_recorder("x-terminal-emulator");
  struct Case {
    std::string name, args, want_out, want_err;
  };
  const std::string folder = s.dir().path();
  // Each case gives the expected standard output and standard error. A successful launch prints
  // null; a failing one prints only the message on standard error.
  const Case cases[] = {
      {"open_default", R"({"path":")" + folder + R"("})", "null\n", ""},
      {"open_default", R"({"path":")" + folder + R"(/gone"})", "", "No such file or directory (os error 2)\n"},
      {"terminal_here", R"({"path":")" + folder + R"(","shell":null})", "null\n", ""},
      {"terminal_here", R"({"path":")" + folder + R"("})", "null\n", ""},
      {"terminal_here", R"({"path":")" + folder + R"(","shell":"powershell"})", "", "program not found\n"},
      {"terminal_here", R"({"path":")" + folder + R"(","shell":5})", "",
       "invalid arguments for command terminal_here: argument shell: expected text\n"},
      {"run_command", R"({"cwd":")" + folder + R"("})", "", "invalid arguments for command run_command: missing argument command\n"},
      {"edit_external", R"({"path":")" + folder + R"(/a.txt"})", "", "program not found\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " " + c.args);
    ProcessResult r = run_process({tessel_bin(), "call", c.name, c.args});
    EXPECT_EQ(r.out, c.want_out);
    EXPECT_EQ(r.err, c.want_err);
  }
  // Only the first open_default started xdg-open. The two terminal_here calls without a shell
  // started the terminal twice, and powershell was never found.
  EXPECT_EQ(s.wait_for("xdg-open").size(), 1u);
  EXPECT_EQ(s.wait_for("x-terminal-emulator", 2).size(), 2u);
}

// A virtual X display of our own for the length of a test: the first free
// display number from 150 on, ready once a client can connect.
class Xvfb {
 public:
  Xvfb() {
    // Display numbers 150 to 249 are tried in turn, skipping any with an X lock file in /tmp,
    // until one starts.
    for (int n = 150; n < 250 && display_.empty(); ++n) {
      if (std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock")) continue;
      std::string name = ":" + std::to_string(n);
      posix_spawn_file_actions_t fa;
      posix_spawn_file_actions_init(&fa);
      // The server's output and errors are discarded.
      posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
      posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
      const char* argv[] = {"Xvfb", name.c_str(), "-nolisten", "tcp", "-screen", "0", "1280x800x24", nullptr};
      int rc = posix_spawnp(&pid_, "Xvfb", &fa, nullptr, const_cast<char**>(argv), environ);
      posix_spawn_file_actions_destroy(&fa);
      // If Xvfb cannot be spawned, display stays empty and the test's assertion reports it.
      if (rc != 0) return;
      // Readiness is polled up to 250 times, 20 ms apart, for about five seconds.
      for (int i = 0; i < 250; ++i) {
        // An early exit of Xvfb means another server holds the number, so the next number is
        // tried.
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {  // the number was taken after all
          pid_ = 0;
          break;
        }
        // A successful xdotool query is the sign that clients can connect to the display.
        if (run_process({"env", "DISPLAY=" + name, "xdotool", "getmouselocation"}).status == 0) {
          display_ = name;
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      // A server that never became ready is stopped before the next number is tried.
      if (display_.empty() && pid_ > 0) stop();
    }
  }
  ~Xvfb() { stop(); }
  const std::string& display() const { return display_; }

 private:
  // SIGTERM, then waiting reaps the server; pid_ is reset so the destructor does not signal it
  // again.
  void stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      pid_ = 0;
    }
  }
  pid_t pid_ = 0;
  std::string display_;
};

// Processes whose command line is exactly `argv`.
std::vector<long> processes_running(const std::vector<std::string>& argv) {
  std::string want;
  // /proc/<pid>/cmdline ends every argument with a NUL byte, so the wanted text is built the same
  // way and compared whole.
  for (const auto& a : argv) want += a + '\0';
  std::vector<long> out;
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    std::string name = e.path().filename().string();
    // Only the numeric entries in /proc are processes.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // A process may end between the listing and the read: skip it.
    try {
      std::ifstream f(e.path() / "cmdline", std::ios::binary);
      std::string cmdline((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
      if (cmdline == want) out.push_back(std::stol(name));
    } catch (const std::exception&) {
    }
  }
  return out;
}

bool wait_until_gone(const std::vector<std::string>& argv) {
  // Checks up to 500 times, 20 ms apart, for about ten seconds.
  for (int i = 0; i < 500; ++i) {
    if (processes_running(argv).empty()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

TEST(OpenWithChooser, ShowsAWindowAndStartsTheChosenProgramWithTheFile) {
  Xvfb x;
  ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
  StandIns s;
  ScopedEnv env;
  s.use(env, "/usr/bin:/bin");
  env.set("DISPLAY", x.display());
  // The chooser is cut off from the accessibility bridge, the desktop's identity and the session
  // bus, so only the variables set here affect it.
  env.set("NO_AT_BRIDGE", "1");
  env.set("HOME", s.dir() / "home");
  env.set("XDG_CONFIG_HOME", s.dir() / "config");
  env.set("XDG_DATA_HOME", s.dir() / "data");
  // GTK needs the system's MIME database and icons.
  env.set("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
  env.unset("XDG_CURRENT_DESKTOP");
  env.unset("DBUS_SESSION_BUS_ADDRESS");
  // The recorder is the default program for text, the one the chooser
  // offers first and selected.
  std::string program = s.add_recorder("viewer");
  write_file(s.dir() / "data/applications/tessel-viewer.desktop",
             "[Desktop Entry]\nType=Application\nName=Viewer\nExec=" + program + " %f\nMimeType=text/plain;\n");
  write_file(s.dir() / "data/applications/mimeinfo.cache", "[MIME Cache]\ntext/plain=tessel-viewer.desktop;\n");
  write_file(s.dir() / "config/mimeapps.list", "[Default Applications]\ntext/plain=tessel-viewer.desktop\n");
  // The file name holds an apostrophe, double quotes and $(x), so it checks that the path reaches
  // the program unchanged.
  const std::string file = s.dir() / "it's a \"file\" $(x).txt";
  write_file(file, "hello\n");
  const std::vector<std::string> chooser = {tessel_bin(), "open-with", file};

  // The chooser is opened twice: it is closed with Escape the first time and with Return the
  // second.
  for (const char* key : {"Escape", "Return"}) {
    SCOPED_TRACE(key);
    ProcessResult r = run_process({tessel_bin(), "call", "open_with", "{\"path\":" + json_string(file) + "}"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "null\n");
    // Waits up to 20 seconds for a window whose title is exactly Open with.
    ProcessResult found = run_process({"timeout", "20", "xdotool", "search", "--sync", "--name", "^Open with$"});
    ASSERT_EQ(found.status, 0) << "no chooser window appeared: " << found.err;
    std::string window = found.out.substr(0, found.out.find('\n'));
    // Focusing the window makes sure the key goes to the chooser.
    run_process({"xdotool", "windowfocus", "--sync", window});
    run_process({"xdotool", "key", key});
    // Either key must end the chooser process, found by its exact command line.
    EXPECT_TRUE(wait_until_gone(chooser)) << "the chooser did not close";
  }
  // Escape started nothing; Return started the selected program once.
  auto records = s.wait_for("viewer");
  ASSERT_EQ(records.size(), 1u);
  // The chosen program receives the file as its only argument.
  EXPECT_EQ(records[0].args, (std::vector<std::string>{file}));
}

}  // namespace
}  // namespace tessel
