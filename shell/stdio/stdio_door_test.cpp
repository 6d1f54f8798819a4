// End-to-end tests of the scripting front door: the real executable, run as
// a child process on a temp folder.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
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

TEST(StdioDoor, Version) {
  ProcessResult r = run_process({tessel_bin(), "--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Tessel 0.1.0\n");
}

TEST(StdioDoor, CallAnswersCompactJsonInFieldOrder) {
  TempDir dir;
  write_file(dir / "notes.TXT", "abc");
  ProcessResult r = run_process({tessel_bin(), "call", "list_dir", R"({"path":")" + dir.path() + R"(","hidden":false})"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string head = R"([{"name":"notes.TXT","path":")" + dir.path() + R"(/notes.TXT","is_dir":false,"size":3,"modified":)";
  EXPECT_EQ(r.out.substr(0, head.size()), head);
  EXPECT_NE(r.out.find(R"(,"hidden":false,"system":false,"readonly":false,"is_link":false,"ext":"txt","broken_link":false}])"), std::string::npos);
  EXPECT_EQ(r.out.back(), '\n');
}

// The libraries a call loads, as the dynamic loader reports them.
std::string loaded_libraries(const std::vector<std::string>& argv) {
  std::vector<std::string> with_env = {"/usr/bin/env", "LD_DEBUG=files"};
  with_env.insert(with_env.end(), argv.begin(), argv.end());
  ProcessResult r = run_process(with_env);
  EXPECT_EQ(r.status, 0) << r.err;
  return r.err;
}

TEST(StdioDoor, ACallLoadsTheCodecLibrariesOnlyWhenItNeedsThem) {
  TempDir dir;
  write_file(dir / "a.txt", "abc");
  const std::string arg = R"({"path":")" + (dir / "a.txt") + R"("})";
  std::string plain = loaded_libraries({tessel_bin(), "call", "stat", arg});
  for (const char* lib : {"libcrypto", "libzip", "libisal", "httplib", "libgtk", "libwebkit"}) {
    EXPECT_EQ(plain.find(lib), std::string::npos) << lib << " loaded for a stat";
  }
  std::string digests = loaded_libraries({tessel_bin(), "call", "checksums", arg});
  for (const char* lib : {"libcrypto", "libzip", "libisal"}) {
    EXPECT_NE(digests.find(lib), std::string::npos) << lib << " not loaded for checksums";
  }
  EXPECT_EQ(digests.find("libgtk"), std::string::npos);
}

TEST(StdioDoor, CallFailuresGoToStandardErrorWithStatusOne) {
  struct Case {
    std::vector<std::string> args;
    std::string want_err;
  };
  const Case cases[] = {
      {{"list_dir", R"({"path":"/no/such","hidden":false})"}, "/no/such isn't there anymore.\n"},
      {{"list_dir", R"({"path":"/"})"}, "invalid arguments for command list_dir: missing argument hidden\n"},
      {{"no_such_command"}, "command no_such_command not handled\n"},
      {{"stat", "{not json"}, "invalid arguments for command stat: Missing a name for object member.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want_err);
    std::vector<std::string> argv = {tessel_bin(), "call"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    ProcessResult r = run_process(argv);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.want_err);
  }
}

TEST(StdioDoor, RpcAnswersEveryLineAndSurvivesBadOnes) {
  TempDir dir;
  write_file(dir / "f", "");
  const std::string input =
      R"({"id":1,"cmd":"stat","args":{"path":")" + dir.path() + "/f\"}}\n" +
      "this is not json\n"
      "\n"
      R"({"id":"two","cmd":"nope","args":{}})" "\n"
      R"({"id":[3],"cmd":"list_dir","args":{"path":"/no/such","hidden":true}})" "\r\n"
      R"({"id":4})" "\n"
      R"({"id":5,"cmd":"stat","args":{"path":"/"}})";  // no newline at the end
  ProcessResult r = run_process({tessel_bin(), "rpc"}, input);
  ASSERT_EQ(r.status, 0) << r.err;
  auto lines = lines_of(r.out);
  std::sort(lines.begin(), lines.end());
  ASSERT_EQ(lines.size(), 6u) << r.out;
  EXPECT_EQ(lines[0], R"({"id":"two","err":"command nope not handled"})");
  EXPECT_EQ(lines[1].rfind(R"({"id":1,"ok":{"name":"f","path":")", 0), 0u);
  EXPECT_EQ(lines[2].rfind(R"({"id":4,"err":"invalid request: )", 0), 0u);
  EXPECT_EQ(lines[3].rfind(R"({"id":5,"ok":{"name":"/","path":"/","is_dir":true,"size":0,)", 0), 0u);
  EXPECT_EQ(lines[4], R"({"id":[3],"err":"/no/such isn't there anymore."})");
  EXPECT_EQ(lines[5].rfind(R"({"id":null,"err":"invalid request: )", 0), 0u);
}

// Walks run in a lane of their own: a stat sent after two hundred of them
// is answered while they run, not behind them.
TEST(StdioDoor, RpcAnswersAStatWhileManyWalksRun) {
  TempDir dir;
  for (int d = 0; d < 40; ++d) {
    for (int f = 0; f < 100; ++f) write_file(dir / ("tree/d" + std::to_string(d) + "/f" + std::to_string(f)), "x");
  }
  std::string input;
  for (int i = 0; i < 200; ++i) {
    input += R"({"id":)" + std::to_string(i) + R"(,"cmd":"folder_size","args":{"path":")" + dir / "tree" + "\"}}\n";
  }
  input += R"({"id":"stat","cmd":"stat","args":{"path":")" + dir / "tree" + "\"}}\n";
  ProcessResult r = run_process({tessel_bin(), "rpc"}, input);
  ASSERT_EQ(r.status, 0) << r.err;
  auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 201u);
  auto stat = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind(R"({"id":"stat","ok":)", 0) == 0; });
  ASSERT_NE(stat, lines.end());
  // Answers come in the order they are finished: the stat's comes before
  // most of the walks'.
  EXPECT_LT(stat - lines.begin(), 100) << "walks answered before the stat";
}

// Hostile request lines are answered, not crashed on or grown without bound;
// ids come back exactly as written.
TEST(StdioDoor, RpcBoundsDepthAndLineLengthAndEchoesIds) {
  std::string deep_object;
  for (int i = 0; i < 100000; ++i) deep_object += R"({"a":)";
  const std::string deep_args = R"({"id":1,"cmd":"stat","args":{"path":)" + std::string(100000, '[') + "}}\n";
  const std::string deep_line = R"({"id":2,"x":)" + deep_object + "\n";
  // A line past the limit is dropped whole, its end included; the next one is read.
  const std::string long_line = R"({"id":3,"cmd":"stat","args":{"path":")" + std::string(65u << 20, 'a') + "\"}}\n";
  const std::string input = deep_args + deep_line + long_line +
                            R"({"id":123456789012345678901234567890,"cmd":"nope"})" "\n"
                            R"({"id" : {"n": 1.50, "s":"\u00e9"},"cmd":"nope"})" "\n";
  ProcessResult r = run_process({tessel_bin(), "rpc"}, input);
  ASSERT_EQ(r.status, 0) << r.err;
  auto lines = lines_of(r.out);
  std::sort(lines.begin(), lines.end());
  ASSERT_EQ(lines.size(), 5u) << r.out.substr(0, 2000);
  EXPECT_EQ(lines[0], R"({"id":123456789012345678901234567890,"err":"command nope not handled"})");
  EXPECT_EQ(lines[1], R"({"id":null,"err":"invalid request: nested deeper than 64 levels"})");
  EXPECT_EQ(lines[2], lines[1]);
  EXPECT_EQ(lines[3], R"({"id":null,"err":"invalid request: the line is longer than 64 MiB"})");
  EXPECT_EQ(lines[4], R"({"id":{"n": 1.50, "s":"\u00e9"},"err":"command nope not handled"})");
}

TEST(StdioDoor, CallRefusesDeepArguments) {
  ProcessResult r = run_process({tessel_bin(), "call", "stat", std::string(100000, '[')});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "invalid arguments for command stat: nested deeper than 64 levels\n");
}

// Tests run as root, which may open anything; refused access is provoked by
// running the executable as the unprivileged user "nobody".
TEST(StdioDoor, RefusedAccessAsAnUnprivilegedUser) {
  if (geteuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "needs root and setpriv";
  TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  testing::make_dir(dir / "locked");
  ASSERT_EQ(chmod((dir / "locked").c_str(), 0700), 0);
  testing::make_dir(dir / "names-only");
  write_file(dir / "names-only/a.txt", "a");
  ASSERT_EQ(chmod((dir / "names-only").c_str(), 0744), 0);  // readable, not searchable

  auto as_nobody = [&](const std::string& path) {
    return run_process({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", tessel_bin(), "call",
                        "list_dir", R"({"path":")" + path + R"(","hidden":true})"});
  };
  ProcessResult locked = as_nobody(dir / "locked");
  EXPECT_EQ(locked.status, 1);
  EXPECT_EQ(locked.err, "The system won't let Tessel open " + (dir / "locked") + ". It may need administrator rights.\n");

  // The folder opens, but no object in it can be described: each is left out.
  ProcessResult names = as_nobody(dir / "names-only");
  EXPECT_EQ(names.status, 0) << names.err;
  EXPECT_EQ(names.out, "[]\n");
}

// A folder the user may write into but not read (a drop box) takes a copy
// of a file and of a folder, as it would by path.
TEST(StdioDoor, CopiesIntoAFolderTheUserMayWriteButNotRead) {
  if (geteuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "needs root and setpriv";
  TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  testing::make_dir(dir / "home");
  ASSERT_EQ(chmod((dir / "home").c_str(), 0777), 0);
  testing::make_dir(dir / "dropbox");
  ASSERT_EQ(chmod((dir / "dropbox").c_str(), 0733), 0);
  write_file(dir / "src/a.txt", "a");
  write_file(dir / "src/tree/b.txt", "b");
  ASSERT_EQ(std::system(("chmod -R a+rX '" + dir / "src" + "'").c_str()), 0);

  const std::string spec = R"({"spec":{"kind":"copy","sources":[")" + dir / "src/a.txt" + R"(",")" + dir / "src/tree" +
                           R"("],"dest":")" + dir / "dropbox" + R"("}})";
  ProcessResult r = run_process({"/usr/bin/env", "HOME=" + dir / "home", "XDG_STATE_HOME=" + dir / "home/state",
                                 "XDG_DATA_HOME=" + dir / "home/data", "/usr/bin/setpriv", "--reuid=65534",
                                 "--regid=65534", "--clear-groups", tessel_bin(), "call", "queue_job", spec});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(R"("state":"done")"), std::string::npos) << r.out;
  EXPECT_EQ(testing::read_all(dir / "dropbox/a.txt"), "a");
  EXPECT_EQ(testing::read_all(dir / "dropbox/tree/b.txt"), "b");
}

}  // namespace
}  // namespace tessel
