// The archive and preview commands end to end, through `tessel call`.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "test_support/temp_dir.h"

namespace tessel {
namespace {

using testing::ProcessResult;
using testing::run_process;
using testing::tessel_bin;
using testing::read_all;
using testing::TempDir;
using testing::write_file;

// Runs the built binary as its own process with `call`, the command name and its JSON arguments,
// so standard output, error text and exit status are checked as a user would see them.
ProcessResult call(const std::string& name, const std::string& args) {
  return run_process({tessel_bin(), "call", name, args});
}

TEST(PreviewCommands, RecordsInTheirFieldOrder) {
  TempDir dir;
  // The file is seven bytes because é takes two in UTF-8, so max 2 ends mid-character: the head is
  // h plus a replacement character, truncated, and size is still 7.
  write_file(dir / "a.txt", "h\xC3\xA9llo\n");
  auto text = call("read_text", R"({"path":")" + dir / "a.txt" + R"(","max":2})");
  EXPECT_EQ(text.out, "{\"text\":\"h\xEF\xBF\xBD\",\"encoding\":\"UTF-8\",\"truncated\":true,\"binary\":false,\"size\":7}\n");
  // Offset 5 of 7 leaves two bytes, 'o' (111) and the newline (10), although len asks for 10, so
  // the read stops at the end of the file.
  auto hex = call("read_hex", R"({"path":")" + dir / "a.txt" + R"(","offset":5,"len":10})");
  EXPECT_EQ(hex.out, "{\"offset\":5,\"bytes\":[111,10],\"size\":7}\n");
  auto word = call("sniff", R"({"path":")" + dir / "a.txt" + R"("})");
  EXPECT_EQ(word.out, "\"text\"\n");
  // UTF-16 LE puts the mark FF FE first and each character as a byte and then a zero, with CRLF
  // kept as it is: 2 + 4 × 2 = 10 bytes.
  auto saved = call("write_text", R"({"path":")" + dir / "b.txt" + R"(","text":"x\r\ny","encoding":"UTF-16 LE"})");
  EXPECT_EQ(saved.out, "null\n");
  EXPECT_EQ(read_all(dir / "b.txt"), std::string("\xFF\xFEx\0\r\0\n\0y\0", 10));
  auto missing = call("read_text", R"({"path":")" + dir / "none" + R"(","max":3})");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, dir / "none" + " isn't there anymore.\n");
  // A negative offset can't be decoded into the unsigned field, so the command exits with status
  // 1.
  auto bad_args = call("read_hex", R"({"path":"x","offset":-1,"len":1})");
  EXPECT_EQ(bad_args.status, 1);
}

TEST(ArchiveCommands, ListAndPullOutAMember) {
  TempDir dir;
  write_file(dir / "src/d/x y.txt", "xy");
  // zip -D stores no folder entries, yet the listing is expected to hold a row for folder d with
  // size 0 and an empty modified time.
  ASSERT_EQ(run_process({"sh", "-c", "cd \"$1/src\" && zip -q -D ../a.zip 'd/x y.txt'", "sh", dir.path()}).status, 0);
  auto rows = call("archive_list", R"({"path":")" + dir / "a.zip" + R"("})");
  ASSERT_EQ(rows.status, 0) << rows.err;
  EXPECT_EQ(rows.out.find("[{\"path\":\"d/x y.txt\",\"is_dir\":false,\"size\":2,\"modified\":\""), 0u) << rows.out;
  EXPECT_NE(rows.out.find("{\"path\":\"d\",\"is_dir\":true,\"size\":0,\"modified\":\"\"}]"), std::string::npos);
  // TMPDIR sends the extracted copy into the test's folder, and the answer must start with that
  // folder's Tessel path.
  auto env_tmp = "TMPDIR=" + dir / "tmp";
  auto pulled = run_process({"env", env_tmp, tessel_bin(), "call", "extract_temp",
                             R"({"archive":")" + dir / "a.zip" + R"(","member":"d/x y.txt"})"});
  ASSERT_EQ(pulled.status, 0) << pulled.err;
  EXPECT_EQ(pulled.out.find("\"" + dir / "tmp/Tessel/"), 0u) << pulled.out;
}

TEST(PreviewCommands, OfficeTextOfAnRtfFile) {
  TempDir dir;
  // The font table group is skipped and \par becomes a newline, so only "Hi\n" remains.
  write_file(dir / "m.rtf", "{\\rtf1{\\fonttbl x}Hi\\par}");
  auto text = call("office_text", R"({"path":")" + dir / "m.rtf" + R"("})");
  EXPECT_EQ(text.out, "\"Hi\\n\"\n");
}

// A user who may write the file but not create files in its folder: the
// save goes in place, and the file keeps its owner.
TEST(PreviewCommands, WriteTextInPlaceWhenTheFolderIsClosed) {
  // setpriv runs the command as uid and gid 65534 with no extra groups; without root or setpriv
  // the test is skipped.
  if (geteuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "needs root and setpriv";
  TempDir dir;
  // With 0755 the folder stays readable but not writable for 65534, so no new file can be made
  // beside the target.
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  write_file(dir / "theirs.txt", "old content");
  ASSERT_EQ(chown((dir / "theirs.txt").c_str(), 65534, 65534), 0);
  auto r = run_process({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", tessel_bin(), "call",
                        "write_text", R"({"path":")" + dir / "theirs.txt" + R"(","text":"new","encoding":"UTF-8"})"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_all(dir / "theirs.txt"), "new");
  struct stat st;
  ASSERT_EQ(stat((dir / "theirs.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);

  auto refused = run_process({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", tessel_bin(),
                              "call", "write_text",
                              R"({"path":")" + dir / "new.txt" + R"(","text":"x","encoding":"UTF-8"})"});
  // Creating a new file needs write access to the folder, so this call fails with the
  // refused-access message.
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "The system won't let Tessel open " + dir / "new.txt" + ". It may need administrator rights.\n");
}

// Root saving a file that belongs to another user keeps that owner.
TEST(PreviewCommands, WriteTextKeepsTheOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  TempDir dir;
  write_file(dir / "theirs.txt", "old");
  ASSERT_EQ(chown((dir / "theirs.txt").c_str(), 65534, 65534), 0);
  // Mode 0604 is checked after the save, so the save must keep the permission bits as well as the
  // owner.
  ASSERT_EQ(chmod((dir / "theirs.txt").c_str(), 0604), 0);
  auto r = call("write_text", R"({"path":")" + dir / "theirs.txt" + R"(","text":"new","encoding":"UTF-8"})");
  ASSERT_EQ(r.status, 0) << r.err;
  struct stat st;
  ASSERT_EQ(stat((dir / "theirs.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  EXPECT_EQ(read_all(dir / "theirs.txt"), "new");
}

}  // namespace
}  // namespace tessel
