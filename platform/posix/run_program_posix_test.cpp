/*
 * Tests run_program end to end on real programs: argument passing, captured output and status, a
 * missing program, cancellation, and the refusal of special files.
 */
#include "platform/run_program.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "test_support/temp_dir.h"

namespace tessel::platform {
namespace {

using tessel::testing::TempDir;

// The arguments reach sh without any expansion. Traced through "$@", they print as "two
// words|$HOME|'quoted'|*||", where the empty argument gives the doubled bar. LC_ALL then shows the
// value forced into the child's environment.
TEST(RunProgram, ArgumentsReachTheProgramUnchangedAndOutputIsCaptured) {
  auto run = run_program("sh", {"-c", "printf '%s|' \"$@\"; echo \"$LC_ALL\"; echo oops >&2; exit 3", "sh",
                                "two words", "$HOME", "'quoted'", "*", ""});
  ASSERT_TRUE(run) << run.error().text;
  EXPECT_EQ(run->out, "two words|$HOME|'quoted'|*||C.UTF-8\n");
  EXPECT_EQ(run->err, "oops\n");
  EXPECT_EQ(run->status, 3);
  EXPECT_FALSE(run->cancelled);
}

// The lookup fails before any fork, so the call itself fails rather than returning a non-zero
// status.
TEST(RunProgram, MissingProgramIsAStartFailure) {
  auto run = run_program("tessel-no-such-program", {});
  ASSERT_FALSE(run);
  EXPECT_EQ(run.error().kind, ErrorKind::NotFound);
}

// The 20-second bound only shows that the kill happened. Without it, sleep would run its full 30
// seconds.
TEST(RunProgram, CancelKillsTheProgram) {
  std::atomic<bool> cancel{false};
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    cancel = true;
  });
  auto start = std::chrono::steady_clock::now();
  ProgramOptions options;
  options.cancel = &cancel;
  auto run = run_program("sleep", {"30"}, options);
  setter.join();
  ASSERT_TRUE(run);
  EXPECT_TRUE(run->cancelled);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

// With both outputs closed, the read loop ends early, so the cancel must be seen in the waitpid
// loop. A process killed by a signal reports status -1.
TEST(RunProgram, CancelReachesAProgramThatClosedItsOutput) {
  std::atomic<bool> cancel{false};
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    cancel = true;
  });
  ProgramOptions options;
  options.cancel = &cancel;
  auto run = run_program("sh", {"-c", "exec >/dev/null 2>&1; sleep 30"}, options);
  setter.join();
  ASSERT_TRUE(run);
  EXPECT_TRUE(run->cancelled);
  EXPECT_EQ(run->status, -1);
}

// Under the filter, mkfifo and mknod still start but cannot create their nodes. So each call
// succeeds with a non-zero status and leaves nothing behind.
TEST(RunProgram, RefusedSpecialFilesCannotBeMade) {
  TempDir dir;
  ProgramOptions options;
  options.special_files = SpecialFiles::Refuse;
  auto fifo = run_program("mkfifo", {dir / "fifo"}, options);
  ASSERT_TRUE(fifo);
  EXPECT_NE(fifo->status, 0);
  struct stat st;
  EXPECT_NE(lstat((dir / "fifo").c_str(), &st), 0);
  auto device = run_program("mknod", {dir / "null", "c", "1", "3"}, options);
  ASSERT_TRUE(device);
  EXPECT_NE(device->status, 0);
  EXPECT_NE(lstat((dir / "null").c_str(), &st), 0);
  // Ordinary files are still fine, and without the option FIFOs are too.
  auto file = run_program("touch", {dir / "plain"}, options);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->status, 0);
  // The same name is reused because the refused run created no file there.
  auto allowed = run_program("mkfifo", {dir / "fifo"});
  ASSERT_TRUE(allowed);
  EXPECT_EQ(allowed->status, 0);
}

}  // namespace
}  // namespace tessel::platform
