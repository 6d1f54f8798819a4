// Detached starts of real (stand-in) programs: exact arguments, working
// folder, session, standard handles, no inherited descriptors, no zombies.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "test_support/stand_ins.h"
#include "platform/spawn.h"

namespace tessel::platform {
namespace {

using testing::Record;
using testing::ScopedEnv;
using testing::StandIns;

// The arguments include shell quoting, substitution, globs, a line break, an empty string, a
// leading dash and non-ASCII text; the recorder must get each one back byte for byte, in order, as
// its own argument.
TEST(SpawnDetached, ArgumentsArriveWholeAndLiteral) {
  StandIns s;
  ScopedEnv env;
  s.use(env);
  s.add_recorder("rec");
  const std::vector<std::string> args = {"a path with spaces", "it's \"quoted\"", "$(touch pwned); rm -rf x", "`id`|&<>*?",
                                         "line\nbreak", "", "-dash", "ünïcödé"};
  ASSERT_TRUE(spawn_detached({"rec", args, std::nullopt}).ok());
  auto records = s.wait_for("rec");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].args, args);
  EXPECT_FALSE(std::filesystem::exists(s.dir() / "pwned"));
  // With std::nullopt as the folder, the program starts in the test's current folder.
  EXPECT_EQ(records[0].cwd, std::filesystem::current_path().string());
}

TEST(SpawnDetached, RunsInTheWorkingFolderInItsOwnSessionWithNullHandles) {
  StandIns s;
  ScopedEnv env;
  s.use(env);
  // The recorder writes its record and then replaces itself with a 30-second sleep, so the process
  // is still alive to inspect.
  s.add_recorder("rec", "exec /bin/sleep 30");
  testing::make_dir(s.dir() / "work 'here'");
  // A descriptor without close-on-exec must still not reach the program.
  int leaky = open("/dev/zero", O_RDONLY);
  ASSERT_GE(leaky, 3);
  // The folder name holds a space and single quotes, so it has to be passed as a path and not
  // through a shell.
  auto started = spawn_detached({"rec", {}, s.dir() / "work 'here'"});
  // The leaky descriptor stays open until after the spawn, so it exists to be inherited while the
  // program starts.
  close(leaky);
  ASSERT_TRUE(started.ok()) << started.error().text;
  auto records = s.wait_for("rec");
  ASSERT_EQ(records.size(), 1u);
  const Record& r = records[0];
  EXPECT_EQ(r.cwd, s.dir() / "work 'here'");
  // Let the recorder reach its exec of sleep before looking at it.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  auto stat = testing::proc_stat(r.pid);
  ASSERT_TRUE(stat);
  EXPECT_EQ(stat->session, r.pid);  // a session of its own
  EXPECT_NE(stat->ppid, getpid());  // not our child: never waited for
  std::vector<std::string> fds;
  // Each entry in /proc/PID/fd is a symlink to what the descriptor refers to, so "0=/dev/null"
  // means standard input reads from /dev/null.
  for (const auto& e : std::filesystem::directory_iterator("/proc/" + std::to_string(r.pid) + "/fd")) {
    fds.push_back(e.path().filename().string() + "=" + std::filesystem::read_symlink(e.path()).string());
  }
  std::sort(fds.begin(), fds.end());
  // Exactly three descriptors are expected; a fourth entry would mean the /dev/zero descriptor
  // opened above was inherited.
  EXPECT_EQ(fds, (std::vector<std::string>{"0=/dev/null", "1=/dev/null", "2=/dev/null"}));
  // The sleeping program is not our child, so it is killed here so that it does not outlive the
  // test.
  kill(static_cast<pid_t>(r.pid), SIGKILL);
}

TEST(SpawnDetached, LeavesNoZombies) {
  StandIns s;
  ScopedEnv env;
  s.use(env);
  s.add_recorder("rec");
  // Five separate starts, each passing its index as the only argument.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(spawn_detached({"rec", {std::to_string(i)}, std::nullopt}).ok());
  s.wait_for("rec", 5);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // The pause gives any short-lived intermediate process time to exit; a zombie child of the test
  // process would mean one was never reaped.
  EXPECT_TRUE(testing::zombie_children(getpid()).empty());
}

TEST(SpawnDetached, Failures) {
  StandIns s;
  ScopedEnv env;
  s.use(env);
  s.add_recorder("rec");
  s.add_script("broken", "");
  // An interpreter that does not exist: the exec itself fails.
  testing::write_file(s.bin() + "/badinterp", "#!/no/such/interpreter\n");
  chmod((s.bin() + "/badinterp").c_str(), 0755);
  // This script has no execute bit, unlike badinterp.
  testing::write_file(s.bin() + "/notexec", "#!/bin/sh\n");

  auto missing = spawn_detached({"no-such-program", {}, std::nullopt});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().text, "program not found");
  // A program that is not found reports code 0, not an errno value.
  EXPECT_EQ(missing.error().code, 0);

  auto not_exec = spawn_detached({"notexec", {}, std::nullopt});
  ASSERT_FALSE(not_exec.ok());
  EXPECT_EQ(not_exec.error().text, "program not found");

  // A working folder that does not exist fails with the errno of changing into it.
  auto no_folder = spawn_detached({"rec", {}, s.dir() / "gone"});
  ASSERT_FALSE(no_folder.ok());
  EXPECT_EQ(no_folder.error().code, ENOENT);

  // The file is found and executable, but exec fails with ENOENT because its interpreter is
  // missing.
  auto bad = spawn_detached({"badinterp", {}, std::nullopt});
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().code, ENOENT);
  EXPECT_TRUE(testing::zombie_children(getpid()).empty());
}

TEST(FindProgram, SearchesOnlyAbsoluteFoldersOfPath) {
  StandIns s;
  ScopedEnv env;
  testing::TempDir cwd_dir;
  testing::write_file(cwd_dir / "here-only", "#!/bin/sh\n");
  chmod((cwd_dir / "here-only").c_str(), 0755);
  auto old = std::filesystem::current_path();
  std::filesystem::current_path(cwd_dir.path());
  // The empty entry and "." are both relative folders, so only s.bin() is searched.
  env.set("PATH", ":.:" + s.bin());
  std::string rec = s.add_recorder("rec");
  ASSERT_TRUE(find_program("rec"));
  EXPECT_EQ(*find_program("rec"), rec);
  EXPECT_FALSE(find_program("here-only"));  // the current folder is never searched
  ASSERT_TRUE(find_program("./here-only"));  // a path is taken as given
  EXPECT_EQ(*find_program("./here-only"), "./here-only");
  // An empty name is never found.
  EXPECT_FALSE(find_program(""));
  testing::write_file(s.bin() + "/no-exec", "#!/bin/sh\n");
  chmod((s.bin() + "/no-exec").c_str(), 0644);
  // A file found on PATH without execute permission is reported as PermissionDenied, not as
  // missing.
  ASSERT_FALSE(find_program("no-exec"));
  EXPECT_EQ(find_program("no-exec").error().kind, ErrorKind::PermissionDenied);
  std::filesystem::current_path(old);
}

TEST(RunHelper, CapturesOutputAndEndsAHelperThatHangs) {
  StandIns s;
  ScopedEnv env;
  s.use(env);
  s.add_script("talk", "printf 'hello %s\\n' \"$1\"; exit 3\n");
  s.add_script("hang", "exec /bin/sleep 30\n");
  // The 5000 is a time limit that talk finishes well within; its output and exit status 3 come
  // back to the caller.
  auto talk = run_helper({"talk", {"a b"}, std::nullopt}, 5000);
  ASSERT_TRUE(talk.ok());
  EXPECT_EQ(talk->status, 3);
  EXPECT_EQ(talk->out, "hello a b\n");

  auto started = std::chrono::steady_clock::now();
  // With a 200 limit, hang is ended early and reported with status -1 instead of waiting out its
  // 30-second sleep.
  auto hang = run_helper({"hang", {}, std::nullopt}, 200);
  ASSERT_TRUE(hang.ok());
  EXPECT_EQ(hang->status, -1);
  // The upper bound shows the helper was ended at the limit rather than allowed to finish.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  EXPECT_TRUE(testing::zombie_children(getpid()).empty());
}

}  // namespace
}  // namespace tessel::platform
