// Path and name arguments at the bridge, through the real executable: a
// path names the same item however it is written, a NUL never cuts one
// short, and a name that is not UTF-8 survives the trip out and back.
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

ProcessResult call(const std::string& name, const std::string& args) {
  return run_process({tessel_bin(), "call", name, args});
}

std::string job(const std::string& kind, const std::string& source, const std::string& dest = "") {
  std::string spec = R"({"spec":{"kind":")" + kind + R"(","sources":[")" + source + "\"]";
  if (!dest.empty()) spec += R"(,"dest":")" + dest + "\"";
  return spec + "}}";
}

bool is_link(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// "lk/" and its kin name the link, never the folder it points to: deleting,
// trashing or moving them leaves the folder's contents alone.
TEST(BridgeArgs, ALinkWrittenWithATrailingSlashIsTheLink) {
  testing::PrivateHome home;
  auto other = testing::ExtraVolume::tmpfs("4m");
  TempDir dir;
  write_file(dir / "target/keep.txt", "mine");
  struct Case {
    const char* kind;
    const char* suffix;
    bool link_goes;  // the link leaves its place (a move of a link to a folder is refused)
  };
  const Case cases[] = {
      {"delete", "/", true},  {"delete", "/.", true}, {"delete", "//", true},  {"delete", "/./", true},
      {"trash", "/", true},   {"trash", "/./", true}, {"move", "/", false},    {"move", "//.", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " lk" + c.suffix);
    if (std::string(c.kind) == "move" && !other.ok()) continue;
    if (!is_link(dir / "lk")) ASSERT_EQ(symlink("target", (dir / "lk").c_str()), 0);
    ProcessResult r = call("queue_job", job(c.kind, dir / "lk" + c.suffix, c.kind == std::string("move") ? other.path() : ""));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(testing::read_all(dir / "target/keep.txt"), "mine");
    EXPECT_EQ(is_link(dir / "lk"), !c.link_goes);
  }
  if (other.ok()) EXPECT_FALSE(present(other.path() + "/lk/keep.txt"));
}

TEST(BridgeArgs, NulInAPathOrNameIsRefusedBeforeAnythingIsTouched) {
  TempDir dir;
  write_file(dir / "victim/x", "mine");
  write_file(dir / "note.txt", "mine");
  const std::string victim = dir / "victim";
  struct Case {
    const char* command;
    std::string args;
  };
  const Case cases[] = {
      {"queue_job", job("delete", victim + "\\u0000/x")},
      {"queue_job", job("delete", victim + "\\u0000")},
      {"write_text", R"({"path":")" + dir / "note.txt\\u0000.bak" + R"(","text":"boom","encoding":"UTF-8"})"},
      {"rename_many", R"({"pairs":[[")" + dir / "note.txt" + R"(","a\u0000b"]]})"},
      {"new_item", R"({"parent":")" + victim + R"(\u0000/y","name":"z","folder":true})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    ProcessResult r = call(c.command, c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("a NUL character can't be part of a path or name"), std::string::npos) << r.err;
  }
  EXPECT_EQ(testing::read_all(dir / "victim/x"), "mine");
  EXPECT_EQ(testing::read_all(dir / "note.txt"), "mine");
  EXPECT_FALSE(present(victim + "/y"));
}

// Every path argument is absolute: an empty path used to mean "/" and a
// relative one the backend's working folder. Run from a folder of their
// own, none of these calls may touch it or the root.
TEST(BridgeArgs, EmptyAndRelativePathsAreRefused) {
  TempDir dir;
  write_file(dir / "work/keep.txt", "mine");
  write_file(dir / "src.txt", "copy me");
  const std::string src = dir / "src.txt";
  struct Case {
    const char* command;
    std::string args;
    const char* argument;
  };
  const Case cases[] = {
      {"stat", R"({"path":"."})", "path"},
      {"stat", R"({"path":""})", "path"},
      {"list_dir", R"({"path":"keep.txt/..","hidden":true})", "path"},
      {"new_item", R"({"parent":"","name":"nonexist","folder":true})", "parent"},
      {"new_item", R"({"parent":"sub","name":"nonexist","folder":false})", "parent"},
      {"queue_job", R"({"spec":{"kind":"copy","sources":[")" + src + R"("],"dest":""}})", "spec"},
      {"queue_job", R"({"spec":{"kind":"delete","sources":["keep.txt"]}})", "spec"},
      {"write_text", R"({"path":"keep.txt","text":"boom","encoding":"UTF-8"})", "path"},
      {"rename_many", R"({"pairs":[["keep.txt","gone.txt"]]})", "pairs"},
      {"folder_size", R"({"path":""})", "path"},
      {"conflicts", R"({"sources":[")" + src + R"("],"dest":"."})", "dest"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    ProcessResult r = run_process({"sh", "-c", "cd \"$1\" && exec \"$2\" call \"$3\" \"$4\"", "sh", dir / "work",
                                   tessel_bin(), c.command, c.args});
    EXPECT_EQ(r.status, 1) << r.out;
    const std::string expected = "invalid arguments for command " + std::string(c.command) + ": argument " + c.argument;
    EXPECT_EQ(r.err.rfind(expected, 0), 0u) << r.err;
    EXPECT_TRUE(r.err.find("a path can't be empty") != std::string::npos ||
                r.err.find("expected an absolute path") != std::string::npos)
        << r.err;
  }
  EXPECT_EQ(testing::read_all(dir / "work/keep.txt"), "mine");
  EXPECT_FALSE(present(dir / "work/src.txt"));
  EXPECT_FALSE(present(dir / "work/nonexist"));
  EXPECT_FALSE(present("/nonexist"));
}

// "x\xFF" (not UTF-8) and "x\uFFFD" are two files with two paths: listing
// tells them apart and deleting one leaves the other.
TEST(BridgeArgs, NamesThatAreNotUtf8TravelLosslessly) {
  TempDir dir;
  write_file(dir / "x\xFF", "stray byte");
  write_file(dir / "x\xEF\xBF\xBD", "replacement character");
  ProcessResult listed = call("list_dir", R"({"path":")" + dir.path() + R"(","hidden":false})");
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find(R"("name":"x\udcff","path":")" + dir / "x\\udcff\""), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("\"name\":\"x\xEF\xBF\xBD\""), std::string::npos) << listed.out;

  // The escaped path comes back to the same file: stat, read, then delete.
  ProcessResult st = call("stat", R"({"path":")" + dir / "x\\udcff" + R"("})");
  ASSERT_EQ(st.status, 0) << st.err;
  EXPECT_EQ(st.out.rfind(R"({"name":"x\udcff",)", 0), 0u) << st.out;
  ProcessResult text = call("read_text", R"({"path":")" + dir / "x\\udcff" + R"(","max":100})");
  EXPECT_NE(text.out.find("stray byte"), std::string::npos) << text.err;
  ProcessResult gone = call("queue_job", job("delete", dir / "x\\udcff"));
  ASSERT_EQ(gone.status, 0) << gone.err;
  EXPECT_FALSE(present(dir / "x\xFF"));
  EXPECT_EQ(testing::read_all(dir / "x\xEF\xBF\xBD"), "replacement character");
}

}  // namespace
}  // namespace tessel
