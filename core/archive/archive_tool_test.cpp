/*
 * Tests the archive tool's wrappers against the real bsdtar, zip and python3 run as child
 * processes: the key and pattern helpers, listing real archives, pulling single members into the
 * temporary member folder, and extracting whole archives that are hostile or too big. Each test
 * builds its archives inside its own TempDir through the `sh` helper or a Python script. Tests
 * that change TMPDIR or PATH set them back before they end, because later tests in the same
 * process read the same environment. Tests that need a tmpfs mount skip themselves when the mount
 * fails.
 */
#include "core/archive/archive_tool.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "test_support/temp_dir.h"

namespace tessel {
namespace {

using testing::make_dir;
using testing::run_process;
using testing::read_all;
using testing::TempDir;
using testing::write_file;

// Runs `script` through sh with `dir` as "$1", so the scripts quote the path themselves and
// folders with spaces still work. A failed assertion here ends only this helper and not the
// calling test, and it prints the script with its standard error.
void sh(const std::string& script, const std::string& dir) {
  auto r = run_process({"sh", "-c", script, "sh", dir});
  ASSERT_EQ(r.status, 0) << script << "\n" << r.err;
}

// Points the system temporary folder at a test folder for one test.
class ScopedTmpdir {
 public:
  // Keeps the old TMPDIR so the destructor can put it back.
  explicit ScopedTmpdir(const std::string& path) {
    if (const char* old = getenv("TMPDIR")) old_ = old;
    setenv("TMPDIR", path.c_str(), 1);
  }
  ~ScopedTmpdir() {
    // An old TMPDIR that was set but empty is treated as unset, so it is removed rather than
    // restored.
    if (old_.empty()) {
      unsetenv("TMPDIR");
    } else {
      setenv("TMPDIR", old_.c_str(), 1);
    }
  }

 private:
  std::string old_;
};

std::vector<std::string> paths_of(const std::vector<ArchiveRow>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r.path);
  return out;
}

TEST(ArchiveKey, FnvOfThePathBytes) {
  // FNV-1a over no bytes is the offset basis itself, so the empty path gives exactly the basis
  // from the header.
  EXPECT_EQ(archive_key(""), "14650fb0739d0383");
  EXPECT_EQ(archive_key("a"), "44bd8ad473cd9906");
  EXPECT_EQ(archive_key("/home/ann/Caf\xC3\xA9.zip"), "82df1fc2f789cccf");
}

TEST(MemberPattern, EscapesThePatternCharacters) {
  // Only "[" gets a backslash. "]" and a leading "-" pass through unchanged, because they are not
  // among the escaped characters.
  EXPECT_EQ(member_pattern("br[a].txt"), "br\\[a].txt");
  EXPECT_EQ(member_pattern("*?\\x"), "\\*\\?\\\\x");
  EXPECT_EQ(member_pattern("-C plain"), "-C plain");
}

TEST(ArchiveList, ZipWithOnlyDeepFilesGetsItsFolders) {
  TempDir dir;
  write_file(dir / "src/a/b/c.txt", "hello");
  // zip -D stores no folder entries, so "a" and "a/b" come only from parse_listing's implied
  // folders.
  sh("cd \"$1/src\" && zip -q -D ../deep.zip a/b/c.txt", dir.path());
  auto rows = archive_list(dir / "deep.zip");
  ASSERT_TRUE(rows) << rows.error();
  // The tool's own row comes first, then the implied folders sorted, and those have an empty
  // `modified`.
  ASSERT_EQ(paths_of(*rows), (std::vector<std::string>{"a/b/c.txt", "a", "a/b"}));
  EXPECT_FALSE((*rows)[0].is_dir);
  EXPECT_EQ((*rows)[0].size, 5u);
  EXPECT_FALSE((*rows)[0].modified.empty());
  EXPECT_TRUE((*rows)[1].is_dir);
  EXPECT_EQ((*rows)[1].modified, "");
}

TEST(ArchiveList, TarGzWithLinksAndAwkwardNames) {
  TempDir dir;
  write_file(dir / "src/dir/na me \xC3\xA9t\xC3\xA9.txt", "x");
  write_file(dir / "src/br[a].txt", "y");
  // soft is a symbolic link and hard is a hard link, so their listing lines carry " -> " and "
  // link to " tails. Those tails must be cut from the names.
  sh("cd \"$1/src\" && ln -s 'dir/na me \xC3\xA9t\xC3\xA9.txt' soft && ln 'br[a].txt' hard && "
     "bsdtar -czf ../links.tar.gz dir soft 'br[a].txt' hard",
     dir.path());
  auto rows = archive_list(dir / "links.tar.gz");
  ASSERT_TRUE(rows) << rows.error();
  EXPECT_EQ(paths_of(*rows),
            (std::vector<std::string>{"dir", "dir/na me \xC3\xA9t\xC3\xA9.txt", "soft", "br[a].txt", "hard"}));
  EXPECT_TRUE((*rows)[0].is_dir);
}

// The tool prints a backslash, a line break or a byte it can't show as an
// escape; each row names the member as the archive holds it, and no folder
// is made up from a backslash.
TEST(ArchiveList, NamesWithBackslashesAndControlCharacters) {
  TempDir dir;
  write_file(dir / "src/a\\b", "1");
  write_file(dir / "src/x\ny", "2");
  write_file(dir / "src/tab\there", "3");
  // printf makes real newline and tab bytes in the names, and the tool prints them back as
  // escapes.
  sh("cd \"$1/src\" && bsdtar -cf ../odd.tar 'a\\b' \"$(printf 'x\\ny')\" \"$(printf 'tab\\there')\"", dir.path());
  auto rows = archive_list(dir / "odd.tar");
  ASSERT_TRUE(rows) << rows.error();
  auto paths = paths_of(*rows);
  // Only the set of names is checked here, not their order.
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::string>{"a\\b", "tab\there", "x\ny"}));
}

TEST(ArchiveList, ToolThatCannotStart) {
  const char* old = getenv("PATH");
  std::string saved = old ? old : "";
  // With no usable PATH the tool can't be started. PATH is restored before any assertion, because
  // an ASSERT that fails returns early and would leave PATH broken for later tests.
  setenv("PATH", "/nonexistent", 1);
  auto rows = archive_list("/any.zip");
  setenv("PATH", saved.c_str(), 1);
  ASSERT_FALSE(rows);
  EXPECT_EQ(rows.error(), "Couldn't start the archive tool (bsdtar): No such file or directory (os error 2)");
}

TEST(ArchiveList, NotAnArchiveOrMissing) {
  TempDir dir;
  write_file(dir / "notes.txt", "this is not an archive at all\n");
  auto rows = archive_list(dir / "notes.txt");
  ASSERT_FALSE(rows);
  // rfind(…, 0) == 0 checks that the error starts with this prefix.
  EXPECT_EQ(rows.error().rfind("The archive tool can't open this archive (", 0), 0u) << rows.error();
  EXPECT_NE(rows.error().find("Unrecognized archive format). 7-Zip opens more archive types."), std::string::npos)
      << rows.error();
  auto missing = archive_list(dir / "gone.zip");
  ASSERT_FALSE(missing);
  // For a missing file the tool's text names that file.
  EXPECT_NE(missing.error().find("gone.zip"), std::string::npos);
}

TEST(ExtractTemp, PullsOutExactlyTheNamedMember) {
  TempDir dir;
  // The member folder then lies under dir/tmp/Tessel/ and the archive's key.
  ScopedTmpdir tmp(dir / "tmp");
  write_file(dir / "src/br[a].txt", "bracket");
  write_file(dir / "src/bra.txt", "plain");
  write_file(dir / "src/star*.txt", "star");
  write_file(dir / "src/starry.txt", "starry");
  write_file(dir / "src/-C dash", "dash");
  write_file(dir / "src/sub dir/\xC3\xBC.txt", "umlaut");
  sh("cd \"$1/src\" && zip -q -r ../t.zip . && ln -s bra.txt link.txt && bsdtar -cf ../links.tar link.txt",
     dir.path());
  std::string folder = dir / ("tmp/Tessel/" + archive_key(dir / "t.zip"));

  auto bracket = extract_temp(dir / "t.zip", "br[a].txt");
  ASSERT_TRUE(bracket) << bracket.error();
  EXPECT_EQ(*bracket, folder + "/br[a].txt");
  EXPECT_EQ(read_all(*bracket), "bracket");
  // Unescaped, "[a]" would match "bra.txt" as a one-character class, so bra.txt must not be
  // extracted.
  EXPECT_FALSE(std::filesystem::exists(folder + "/bra.txt"));

  auto star = extract_temp(dir / "t.zip", "star*.txt");
  ASSERT_TRUE(star) << star.error();
  EXPECT_EQ(read_all(*star), "star");
  // Likewise, an unescaped "*" would also pull out starry.txt.
  EXPECT_FALSE(std::filesystem::exists(folder + "/starry.txt"));

  // A member that starts with "-" must reach the tool as a name and not as an option.
  auto dash = extract_temp(dir / "t.zip", "-C dash");
  ASSERT_TRUE(dash) << dash.error();
  EXPECT_EQ(read_all(*dash), "dash");

  auto deep = extract_temp(dir / "t.zip", "sub dir/\xC3\xBC.txt");
  ASSERT_TRUE(deep) << deep.error();
  EXPECT_EQ(read_all(*deep), "umlaut");
  // Pulling the same member a second time replaces the earlier copy and answers the same path.
  EXPECT_EQ(*extract_temp(dir / "t.zip", "sub dir/\xC3\xBC.txt"), *deep);  // the same path again

  struct stat st;
  ASSERT_EQ(stat((dir / "tmp/Tessel").c_str(), &st), 0);
  // The shared Tessel folder is made with mode 0700.
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  auto absent = extract_temp(dir / "t.zip", "nope.txt");
  ASSERT_FALSE(absent);
  EXPECT_EQ(absent.error().rfind("Extract failed: ", 0), 0u) << absent.error();

  auto folder_member = extract_temp(dir / "t.zip", "sub dir");
  ASSERT_TRUE(folder_member) << folder_member.error();
  EXPECT_EQ(*folder_member, folder + "/sub dir");
  // Empty, current-folder and escaping member names all fail with the same fixed message.
  for (const char* nothing : {"", ".", "./", "../t.zip"}) {
    EXPECT_EQ(extract_temp(dir / "t.zip", nothing).error(), "Couldn't pull that file out of the archive.") << nothing;
  }

  // A link member is never answered: it could lead anywhere.
  auto link = extract_temp(dir / "links.tar", "link.txt");
  ASSERT_FALSE(link);
  EXPECT_EQ(link.error(), "Couldn't pull that file out of the archive.");
}

TEST(ExtractTemp, RefusesATemporaryFolderOwnedBySomeoneElse) {
  TempDir dir;
  // TMPDIR is the test folder itself, so the pre-made dir/Tessel is the folder extract_temp must
  // check.
  ScopedTmpdir tmp(dir.path());
  write_file(dir / "src/a.txt", "a");
  sh("cd \"$1/src\" && bsdtar -a -cf ../a.zip a.txt", dir.path());
  make_dir(dir / "Tessel");
  // chown to another uid needs the rights to do it, and the assertion fails without them.
  ASSERT_EQ(chown((dir / "Tessel").c_str(), 65534, 65534), 0);
  auto got = extract_temp(dir / "a.zip", "a.txt");
  ASSERT_FALSE(got);
  EXPECT_NE(got.error().find("belongs to another user"), std::string::npos) << got.error();
}

// An archive made to escape its folder, with owners, set-id bits and
// special files, as a hostile sender would write it.
void write_hostile_tar(const std::string& path, const std::string& outside) {
  // The members try to escape by "..", by an absolute path, by writing through a symbolic link,
  // and by hard links to a file outside. They also carry a device, a FIFO, set-id bits with a
  // foreign owner, and a name with "*".
  const std::string py = R"(
import io, sys, tarfile
path, outside = sys.argv[1], sys.argv[2]
def reg(t, name, data=b'x', **kw):
    ti = tarfile.TarInfo(name); ti.size = len(data)
    for k, v in kw.items(): setattr(ti, k, v)
    t.addfile(ti, io.BytesIO(data))
def special(t, name, kind, **kw):
    ti = tarfile.TarInfo(name); ti.type = kind
    for k, v in kw.items(): setattr(ti, k, v)
    t.addfile(ti)
with tarfile.open(path, 'w') as t:
    reg(t, '../evil.txt')
    reg(t, '/abs.txt', b'abs')
    special(t, 'lnk', tarfile.SYMTYPE, linkname=outside)
    reg(t, 'lnk/through.txt')
    special(t, 'hl', tarfile.LNKTYPE, linkname='../victim')
    special(t, 'hl-abs2', tarfile.LNKTYPE, linkname=outside.rsplit('/', 1)[0] + '/victim')
    special(t, 'dev', tarfile.CHRTYPE, devmajor=1, devminor=3)
    special(t, 'fifo', tarfile.FIFOTYPE)
    reg(t, 'suid', b'#!/bin/sh\n', mode=0o6755, uid=1234, gid=1234)
    reg(t, 'star*', b'star')
    reg(t, 'ok.txt', b'fine')
)";
  // The path and the outside folder reach the script as argv, not spliced into its text.
  auto r = run_process({"python3", "-c", py, path, outside});
  ASSERT_EQ(r.status, 0) << r.err;
}

TEST(ExtractArchive, HostileMembersStayInsideAndSpecialFilesAreRefused) {
  TempDir dir;
  make_dir(dir / "outside");
  write_file(dir / "victim", "victim");
  write_hostile_tar(dir / "evil.tar", dir / "outside");
  std::string target = dir / "a/b/target";
  // The whole extraction reports failure because of the refused members, yet the harmless members
  // are still written.
  auto done = extract_archive(dir / "evil.tar", target, {});
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().rfind("Extract failed: ", 0), 0u) << done.error();

  EXPECT_TRUE(std::filesystem::is_empty(dir / "outside"));
  EXPECT_FALSE(std::filesystem::exists(dir / "a/b/evil.txt"));
  EXPECT_EQ(read_all(target + "/abs.txt"), "abs");
  EXPECT_EQ(read_all(target + "/ok.txt"), "fine");
  // When extracting everything, a "*" in a name is written as a plain character.
  EXPECT_EQ(read_all(target + "/star*"), "star");
  EXPECT_EQ(read_all(dir / "victim"), "victim");
  struct stat st;
  ASSERT_EQ(stat((dir / "victim").c_str(), &st), 0);
  // A link count of 1 shows that no hard link to the victim was created inside the target.
  EXPECT_EQ(st.st_nlink, 1u);  // no hard link to it was made inside the target
  EXPECT_NE(lstat((target + "/dev").c_str(), &st), 0);
  EXPECT_NE(lstat((target + "/fifo").c_str(), &st), 0);
  ASSERT_EQ(lstat((target + "/suid").c_str(), &st), 0);
  // Set-id bits are cleared, and the file belongs to the effective user, not the uid in the
  // archive.
  EXPECT_EQ(st.st_mode & 06000, 0u);
  EXPECT_EQ(st.st_uid, geteuid());

  // Asking for the escaping members by name changes nothing.
  auto evil = extract_archive(dir / "evil.tar", target, {"../evil.txt", "lnk/through.txt"});
  ASSERT_FALSE(evil);
  EXPECT_FALSE(std::filesystem::exists(dir / "a/b/evil.txt"));
  EXPECT_TRUE(std::filesystem::is_empty(dir / "outside"));
}

// A mounted tmpfs of `size` for one test.
struct SmallDisk {
  std::string path;
  bool ok = false;
  // Mounting needs privileges. When the mount fails, `ok` stays false, the test skips, and the
  // destructor does nothing.
  SmallDisk(const std::string& at, const char* size) : path(at) {
    make_dir(path);
    ok = mount("tmpfs", path.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) == 0;
  }
  ~SmallDisk() {
    // MNT_DETACH unmounts even while something still uses the mount.
    if (ok) umount2(path.c_str(), MNT_DETACH);
  }
  uint64_t used() const {
    struct statvfs st;
    statvfs(path.c_str(), &st);
    // Used bytes are (total blocks minus free blocks) times the fragment size.
    return static_cast<uint64_t>(st.f_blocks - st.f_bfree) * st.f_frsize;
  }
};

TEST(ExtractArchive, AZipBombStopsAtTheFreeSpace) {
  TempDir dir;
  SmallDisk small(dir / "small", "1m");
  if (!small.ok) GTEST_SKIP() << "cannot mount a tmpfs here";
  // 20,000,000 zero bytes compress to a small zip that could never fit into the 1 MiB tmpfs.
  sh("cd \"$1\" && head -c 20000000 /dev/zero > zeros && zip -q -9 bomb.zip zeros && rm zeros", dir.path());
  auto done = extract_archive(dir / "bomb.zip", small.path + "/out", {});
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error(), kTooBigToExtract);
}

// extract_temp has no cancel: a zip bomb pulled out into a small temporary
// folder is stopped at its bound, what it wrote is removed, and the folder
// is as empty as before (it used to be left full).
TEST(ExtractTemp, AZipBombLeavesTheTemporaryFolderAsItWas) {
  TempDir dir;
  SmallDisk tmp(dir / "tmp", "64m");
  if (!tmp.ok) GTEST_SKIP() << "cannot mount a tmpfs here";
  // 300,000,000 zero bytes against a 64 MiB temporary folder.
  sh("cd \"$1\" && head -c 300000000 /dev/zero > zeros && zip -q -1 bomb.zip zeros && rm zeros", dir.path());
  write_file(dir / "small/ok.txt", "fine");
  sh("cd \"$1/small\" && zip -q ../ok.zip ok.txt", dir.path());
  ScopedTmpdir scoped(tmp.path);
  // Pulling from ok.zip first creates Tessel and a member folder, so `before` already counts them.
  auto ok = extract_temp(dir / "ok.zip", "ok.txt");
  ASSERT_TRUE(ok) << ok.error();
  const uint64_t before = tmp.used();
  auto pulled = extract_temp(dir / "bomb.zip", "zeros");
  ASSERT_FALSE(pulled);
  EXPECT_EQ(pulled.error(), kTooBigToExtract);
  // Up to 64 KiB of slack is allowed for the file system's own bookkeeping.
  EXPECT_LE(tmp.used(), before + 64 * 1024);
  // Only the member folders are there, and the earlier member is whole.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(tmp.path + "/Tessel")) names.push_back(e.path().filename());
  // Only ok.zip's key folder remains, so the bomb's member folder was removed as well.
  EXPECT_EQ(names, std::vector<std::string>{archive_key(dir / "ok.zip")});
  EXPECT_EQ(read_all(*ok), "fine");
  // Pulled out again, over the earlier copy: the same path.
  EXPECT_EQ(*extract_temp(dir / "ok.zip", "ok.txt"), *ok);
}

TEST(ExtractArchive, TargetThatCannotBeMade) {
  TempDir dir;
  write_file(dir / "file", "x");
  // The target's parent is a regular file, so making the target fails and the error is the
  // system's text alone.
  auto done = extract_archive(dir / "any.zip", dir / "file/sub", {});
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error(), "Not a directory (os error 20)");
}

}  // namespace
}  // namespace tessel
