// File operations through the real executable: the process ends cleanly with
// jobs under way, and refused access (as the user "nobody") is a message.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "test_support/ops_fixtures.h"

namespace tessel {
namespace {

using testing::present;
using testing::ProcessResult;
using testing::run_process;
using testing::TempDir;
using testing::tessel_bin;
using testing::write_file;

// Wraps a path in quotes for the JSON built below; nothing is escaped, so only paths that need no
// escapes fit.
std::string q(const std::string& s) { return "\"" + s + "\""; }

TEST(OpsDoor, RpcEndsCleanlyWithJobsUnderWay) {
  testing::PrivateHome home;
  TempDir dir;
  int fd = open((dir / "huge.bin").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  // A gigabyte of reserved space keeps each copy running long enough that it is still under way
  // when the input ends and the process closes.
  ASSERT_EQ(posix_fallocate(fd, 0, 1ll << 30), 0);
  close(fd);
  testing::make_dir(dir / "dst");
  std::string input;
  for (int i = 0; i < 3; ++i) {
    // Three queue_job calls, with ids 0 to 2, each copying the same file into dst.
    input += R"({"id":)" + std::to_string(i) + R"(,"cmd":"queue_job","args":{"spec":{"kind":"copy","sources":[)" +
             q(dir / "huge.bin") + R"(],"dest":)" + q(dir / "dst") + "}}}\n";
  }
  ProcessResult r = run_process({tessel_bin(), "rpc"}, input);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Calls answer in any order; each of the three got its job id.
  for (const char* answer : {",\"ok\":1}", ",\"ok\":2}", ",\"ok\":3}"}) {
    EXPECT_NE(r.out.find(answer), std::string::npos) << r.out;
  }
  // A copy stopped by the end of the process leaves no partial file.
  EXPECT_FALSE(present(dir / "dst/huge.bin"));
  // The numbered name is checked too, so none of the three copies left a file under either name.
  EXPECT_FALSE(present(dir / "dst/huge (2).bin"));
}

TEST(OpsDoor, RefusedAccessIsAMessage) {
  if (geteuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "needs root and setpriv";
  TempDir dir;
  // 0755 lets uid 65534 pass through the temporary folder, while the files and folders made next
  // belong to root unless chowned.
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  testing::make_dir(dir / "home");
  // The home folder belongs to uid 65534 so that the process run as that user can keep its data
  // there.
  ASSERT_EQ(chown((dir / "home").c_str(), 65534, 65534), 0);
  write_file(dir / "secret.txt", "s");
  ASSERT_EQ(chmod((dir / "secret.txt").c_str(), 0600), 0);
  write_file(dir / "public.txt", "p");
  ASSERT_EQ(chmod((dir / "public.txt").c_str(), 0644), 0);
  // theirs stays root's and cannot be written by the other user; mine is handed to that user.
  testing::make_dir(dir / "theirs");
  testing::make_dir(dir / "mine");
  ASSERT_EQ(chown((dir / "mine").c_str(), 65534, 65534), 0);

  auto as_nobody = [&](const std::string& spec) {
    ProcessResult r = run_process({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "env",
                                   "HOME=" + dir / "home", "XDG_DATA_HOME=" + dir / "home/.local/share", tessel_bin(),
                                   "call", "queue_job", R"({"spec":)" + spec + "}"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Only the text from the last event on is kept, the one carrying the job's final state.
    return r.out.substr(r.out.rfind("{\"event\""));
  };
  struct Case {
    std::string spec, want;
  };
  // Each case fails at a different step: reading a 0600 file, creating a file in a folder the user
  // can't write, or, for trash, delete and move, changing the root-owned folder that holds
  // public.txt.
  const Case cases[] = {
      {R"({"kind":"copy","sources":[)" + q(dir / "secret.txt") + R"(],"dest":)" + q(dir / "mine") + "}",
       R"("error":"The system won't let Tessel open )" + dir / "secret.txt" + R"(. It may need administrator rights.")"},
      {R"({"kind":"copy","sources":[)" + q(dir / "public.txt") + R"(],"dest":)" + q(dir / "theirs") + "}",
       R"("error":"The system won't let Tessel open )" + dir / "theirs/public.txt" + R"(. It may need administrator rights.")"},
      {R"({"kind":"trash","sources":[)" + q(dir / "public.txt") + "]}",
       R"("error":"Couldn't move public.txt to the Trash: Permission denied")"},
      {R"({"kind":"delete","sources":[)" + q(dir / "public.txt") + "]}",
       R"("error":"The system won't let Tessel open )" + dir / "public.txt" + R"(. It may need administrator rights.")"},
      {R"({"kind":"move","sources":[)" + q(dir / "public.txt") + R"(],"dest":)" + q(dir / "mine") + "}",
       R"("error":"The system won't let Tessel open )" + dir / "public.txt" + R"(. It may need administrator rights.")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spec);
    std::string last = as_nobody(c.spec);
    EXPECT_NE(last.find(R"("state":"error")"), std::string::npos) << last;
    EXPECT_NE(last.find(c.want), std::string::npos) << last;
  }
  EXPECT_TRUE(present(dir / "public.txt"));
  EXPECT_TRUE(present(dir / "secret.txt"));
  // The failed move copied first, then could not remove the source: both stay.
  EXPECT_TRUE(present(dir / "mine/public.txt"));
  // The copy of secret.txt failed on reading, so mine holds nothing under that name.
  EXPECT_FALSE(present(dir / "mine/secret.txt"));
}

}  // namespace
}  // namespace tessel
