// End to end through the real executable: the search and analysis commands'
// arguments, their JSON in field order, their events, and a clean exit with
// searches still running.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <sstream>

#include "test_support/temp_dir.h"

namespace tessel {
namespace {

using testing::lines_of;
using testing::ProcessResult;
using testing::run_process;
using testing::TempDir;
using testing::tessel_bin;
using testing::write_file;

// Runs the executable's one-shot call mode with a command name and its JSON arguments, capturing
// the exit status, standard output and standard error.
ProcessResult call(const std::string& name, const std::string& args) {
  return run_process({tessel_bin(), "call", name, args});
}

TEST(AnalysisCommands, SearchStartStreamsBatchesThenTheFinalEvent) {
  TempDir dir;
  // These are 450 lower-case .txt files, searched with the upper-case pattern *.TXT. The final
  // count of 450 shows that name matching ignores case, and that many entries is enough to fill
  // three batches.
  for (int i = 0; i < 450; ++i) write_file(dir / ("m" + std::to_string(i) + ".txt"), "");
  ProcessResult r = call("search_start", R"({"root":")" + dir.path() + R"(","opts":{"name":"*.TXT"}})");
  ASSERT_EQ(r.status, 0) << r.err;
  auto lines = lines_of(r.out);
  // The five lines are the search id, three batches of entries, and the final event.
  ASSERT_EQ(lines.size(), 5u);
  const std::string id = lines[0];
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(lines[i].rfind(R"({"event":"search","payload":{"id":)" + id + R"(,"entries":[{"name":")", 0), 0u);
    // Batches carry "found":0; only the final event reports the count.
    EXPECT_NE(lines[i].find(R"(],"done":false,"found":0}})"), std::string::npos);
  }
  EXPECT_EQ(lines[4], R"({"event":"search","payload":{"id":)" + id + R"(,"entries":[],"done":true,"found":450}})");

  // A root that does not exist still succeeds, and max_results null counts as no limit given. The
  // answer is only the id and a final event, with no batch.
  ProcessResult none = call("search_start", R"({"root":")" + dir / "missing" + R"(","opts":{"name":"","max_results":null}})");
  ASSERT_EQ(none.status, 0) << none.err;
  EXPECT_EQ(lines_of(none.out).size(), 2u);
}

TEST(AnalysisCommands, ArgumentErrors) {
  struct Case {
    const char* command;
    const char* args;
    const char* want;
  };
  // Each want is the whole error line: the command, then the argument, then for nested values the
  // field and what was expected.
  const Case cases[] = {
      {"search_start", R"({"root":"/"})", "invalid arguments for command search_start: missing argument opts"},
      {"search_start", R"({"root":"/","opts":{}})",
       "invalid arguments for command search_start: argument opts: missing field name"},
      {"search_start", R"({"root":"/","opts":{"name":"","max_results":-1}})",
       "invalid arguments for command search_start: argument opts: field max_results: expected an unsigned integer"},
      {"search_start", R"({"root":"/","opts":{"name":"","hidden":"yes"}})",
       "invalid arguments for command search_start: argument opts: field hidden: expected a boolean"},
      {"folder_size", R"({})", "invalid arguments for command folder_size: missing argument path"},
      {"checksums", R"({"path":7})", "invalid arguments for command checksums: argument path: expected text"},
      {"compare_dirs", R"({"left":"/a","right":"/b","recursive":true})",
       "invalid arguments for command compare_dirs: missing argument byContent"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    ProcessResult r = call(c.command, c.args);
    // An argument error exits with status 1 and writes exactly one line to standard error, with
    // nothing else added.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string(c.want) + "\n");
  }
}

TEST(AnalysisCommands, RecordsInFieldOrder) {
  TempDir dir;
  write_file(dir / "tree/ten.bin", "0123456789");
  testing::make_dir(dir / "tree/sub");
  EXPECT_EQ(call("folder_size", R"({"path":")" + dir / "tree" + R"("})").out, "{\"bytes\":10,\"files\":1,\"dirs\":1}\n");
  // A missing folder measures as all zeros rather than failing.
  EXPECT_EQ(call("folder_size", R"({"path":")" + dir / "nope" + R"("})").out, "{\"bytes\":0,\"files\":0,\"dirs\":0}\n");

  ProcessResult sums = call("checksums", R"({"path":")" + dir / "tree/ten.bin" + R"("})");
  // The four digests and the CRC of the 10-byte content, then the size, in that field order.
  EXPECT_EQ(sums.out,
            R"({"md5":"781e5e245d69b566979b86e28d23f2c7","sha1":"87acec17cd9dcd20a716cc2cf67417b71c8a7016",)"
            R"("sha256":"84d89877f0d4041efb6bf91a16f0248f2fd573e6af05c19f96bedb9f882f7882",)"
            R"("sha512":"bb96c2fc40d2d54617d6f276febe571f623a8dadf0b734855299b0e107fda32cf6b69f2da32b36445d73690b93cbd0f7bfc20e0f7f28553d2a4428f23b716e90",)"
            R"("crc32":"a684c7c6","size":10})"
            "\n");
  ProcessResult gone = call("checksums", R"({"path":")" + dir / "gone" + R"("})");
  EXPECT_EQ(gone.status, 1);
  // A missing file fails with status 1 and a short message naming the path.
  EXPECT_EQ(gone.err, dir / "gone" + " isn't there anymore.\n");

  write_file(dir / "right/ten.bin", "0123456789");
  // The comparison is by content and not recursive. sub exists only on the left, while ten.bin has
  // the same content on both sides.
  ProcessResult rows = call("compare_dirs", R"({"left":")" + dir / "tree" + R"(","right":")" + dir / "right" +
                                                R"(","recursive":false,"byContent":true})");
  ASSERT_EQ(rows.status, 0) << rows.err;
  // Only the start of the answer is checked, because the modification times vary. The left-only
  // folder sub comes first, with right_size null.
  EXPECT_EQ(rows.out.rfind(R"([{"rel":"sub","is_dir":true,"status":"left_only","left_size":0,"right_size":null,)"
                           R"("left_modified":)", 0),
            0u)
      << rows.out;
  EXPECT_NE(rows.out.find(R"({"rel":"ten.bin","is_dir":false,"status":"same","left_size":10,"right_size":10,)"),
            std::string::npos)
      << rows.out;
}

TEST(AnalysisCommands, RpcExitsCleanlyWhileSearchesRun) {
  // Searches of the whole machine for text that is nowhere: still running
  // when the input ends, they are stopped and joined before the process exits.
  std::string input;
  for (int i = 0; i < 3; ++i) {
    // Each line is one rpc request with its own id; each starts a search over the whole file
    // system for text found nowhere.
    input += R"({"id":)" + std::to_string(i) + R"(,"cmd":"search_start","args":{"root":"/","opts":{"name":"","content":"zq-no-such-text-qz","hidden":true}}})" "\n";
  }
  ProcessResult r = run_process({tessel_bin(), "rpc"}, input);
  EXPECT_EQ(r.status, 0) << r.err;
  // Exactly three lines come out: the stopped searches write neither a batch nor a final event.
  EXPECT_EQ(lines_of(r.out).size(), 3u) << r.out;  // the three ids
}

// Unreadable folders and files are skipped without a message.
TEST(AnalysisCommands, UnreadableEntriesAreSkippedForAnUnprivilegedUser) {
  // Running as user and group 65534 with no groups takes root plus setpriv, so the test is skipped
  // without them.
  if (geteuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "needs root and setpriv";
  TempDir dir;
  // The temporary folder itself has to be enterable by the unprivileged user.
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  write_file(dir / "open/a.txt", "findme");
  write_file(dir / "locked/b.txt", "findme");
  write_file(dir / "secret.txt", "findme");
  ASSERT_EQ(chmod((dir / "open").c_str(), 0755), 0);
  ASSERT_EQ(chmod((dir / "open/a.txt").c_str(), 0644), 0);
  // locked (0700) and secret.txt (0600) are readable by their owner only, so the other user can
  // reach open/a.txt alone.
  ASSERT_EQ(chmod((dir / "locked").c_str(), 0700), 0);
  ASSERT_EQ(chmod((dir / "secret.txt").c_str(), 0600), 0);
  // The content pattern FINDME is upper case against the lower-case file text, so content matching
  // also ignores case here.
  ProcessResult r = run_process({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", tessel_bin(),
                                 "call", "search_start",
                                 R"({"root":")" + dir.path() + R"(","opts":{"name":"","content":"FINDME"}})"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto lines = lines_of(r.out);
  // The three lines are the id, one batch holding the single readable match, and the final event.
  // No line reports the skipped entries.
  ASSERT_EQ(lines.size(), 3u) << r.out;
  EXPECT_NE(lines[1].find(R"("path":")" + dir / "open/a.txt" + "\""), std::string::npos);
  EXPECT_NE(lines[2].find(R"("done":true,"found":1)"), std::string::npos);
}

}  // namespace
}  // namespace tessel
