/*
 * Runs compress_job and extract_job on real temporary folders. Each archive is checked by listing
 * its members with archive_list and by its first bytes. Each folder is checked afterwards, by
 * counting or naming its entries, to show that no hidden temporary file or staging folder was left
 * behind. The compress tests come first, because the extract tests build their archives with
 * compress_job.
 */
#include "core/archive/archive_jobs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/archive/archive_tool.h"
#include "test_support/temp_dir.h"

namespace tessel {
namespace {

using testing::make_dir;
using testing::read_all;
using testing::TempDir;
using testing::write_file;

// Member paths in listing order; a listing that fails gives an empty list, so a test sees a
// mismatch rather than an error.
std::vector<std::string> listed(const std::string& archive) {
  std::vector<std::string> out;
  auto rows = archive_list(archive);
  if (rows) {
    for (const auto& r : *rows) out.push_back(r.path);
  }
  return out;
}

// A flag that is never set, passed wherever a job must run to the end.
const std::atomic<bool> kNoCancel{false};

TEST(CompressJob, WritesTheSourcesByTheirNamesAndNamesTheZip) {
  TempDir dir;
  write_file(dir / "work/a.txt", "a");
  write_file(dir / "work/folder/b.txt", "b");
  write_file(dir / "work/-Cx", "dash");
  write_file(dir / "work/@at", "at");
  write_file(dir / "work/br[a] \xC3\xA9.txt", "odd");
  std::vector<std::string> reported;
  // The progress callback collects each reported path; compress_job reports once, with the
  // destination.
  auto out = compress_job({dir / "work/a.txt", dir / "work/folder/", dir / "work/-Cx", dir / "work/@at",
                           dir / "work/br[a] \xC3\xA9.txt"},
                          dir / "out.zip", kNoCancel,
                          [&](uint64_t, const std::string& p) { reported.push_back(p); });
  ASSERT_TRUE(out) << out.error();
  EXPECT_EQ(out->created, dir / "out.zip");
  EXPECT_FALSE(out->error);
  EXPECT_EQ(reported, std::vector<std::string>{dir / "out.zip"});
  auto names = listed(dir / "out.zip");
  std::sort(names.begin(), names.end());
  // "-Cx" and "@at" went in as "./-Cx" and "./@at", and the "-s" rule took the "./" off again. The
  // source "folder/" is stored as "folder", because split_path ignores a trailing "/".
  EXPECT_EQ(names, (std::vector<std::string>{"-Cx", "@at", "a.txt", "br[a] \xC3\xA9.txt", "folder", "folder/b.txt"}));
  EXPECT_EQ(read_all(dir / "out.zip").substr(0, 2), "PK");
  // Two entries, "work" and "out.zip", mean the ".tessel-" temporary archive was renamed away.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 2);
}

TEST(CompressJob, FormatByExtensionInAnyLetterCase) {
  TempDir dir;
  write_file(dir / "one.txt", "1");
  struct Case {
    const char* name;
    const char* magic;
  };
  // archive_format_for lowercases the name first, so "ONE.7Z" gives 7-Zip. Any name not ending in
  // ".7z", including "plain" with no extension at all, gives ZIP, whose files start with "PK".
  for (const Case& c : {Case{"one.7z", "7z"}, Case{"ONE.7Z", "7z"}, Case{"Backup.ZIP", "PK"}, Case{"b.Zip", "PK"},
                        Case{"plain", "PK"}}) {
    auto out = compress_job({dir / "one.txt"}, dir / c.name, kNoCancel, {});
    ASSERT_TRUE(out) << c.name << ": " << out.error();
    EXPECT_EQ(read_all(dir / c.name).substr(0, 2), c.magic) << c.name;
    EXPECT_EQ(listed(dir / c.name), std::vector<std::string>{"one.txt"}) << c.name;
  }
}

TEST(CompressJob, HardFailures) {
  TempDir dir;
  EXPECT_EQ(compress_job({"/x"}, std::nullopt, kNoCancel, {}).error(), "No destination folder");
  EXPECT_EQ(compress_job({}, dir / "z.zip", kNoCancel, {}).error(), "Nothing to compress");
  // "/" has no components, so the first source has no parent folder.
  EXPECT_EQ(compress_job({"/"}, dir / "z.zip", kNoCancel, {}).error(), "Nothing to compress");
  // The last component of dir/".." is "..", which gives no name. The loop fails on this second
  // source, although the first one is fine.
  EXPECT_EQ(compress_job({dir / "a", dir / ".."}, dir / "z.zip", kNoCancel, {}).error(), "Bad name");
}

TEST(CompressJob, AFailureLeavesAnExistingFileAlone) {
  TempDir dir;
  write_file(dir / "keep.zip", "precious");
  // The tool fails on the missing source. Its temporary archive is removed, and keep.zip is never
  // reached.
  auto out = compress_job({dir / "missing.txt"}, dir / "keep.zip", kNoCancel, {});
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().rfind("Compress failed: ", 0), 0u) << out.error();
  EXPECT_EQ(read_all(dir / "keep.zip"), "precious");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

TEST(CompressJob, AnExistingZipIsRetiredFirstThenReplaced) {
  TempDir dir;
  write_file(dir / "a.txt", "a");
  write_file(dir / "old.zip", "old");
  std::vector<std::string> retired;
  // Stands in for the Trash by moving the old file aside. compress_job calls it only because
  // old.zip already exists.
  auto keep_old = [&](const std::string& p) -> Result<Ok> {
    retired.push_back(p);
    std::filesystem::rename(p, dir / "trash-copy");
    return Ok{};
  };
  auto out = compress_job({dir / "a.txt"}, dir / "old.zip", kNoCancel, {}, keep_old);
  ASSERT_TRUE(out) << out.error();
  EXPECT_EQ(retired, std::vector<std::string>{dir / "old.zip"});
  EXPECT_EQ(read_all(dir / "trash-copy"), "old");
  EXPECT_EQ(listed(dir / "old.zip"), std::vector<std::string>{"a.txt"});

  // The refusal's message is returned as it is, and the ZIP from the first run stays in place.
  auto refuse = [](const std::string&) -> Result<Ok> { return fail(std::string("Trash is full")); };
  auto stopped = compress_job({dir / "a.txt"}, dir / "old.zip", kNoCancel, {}, refuse);
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error(), "Trash is full");
  EXPECT_EQ(listed(dir / "old.zip"), std::vector<std::string>{"a.txt"});
}

TEST(CompressJob, CancelledLeavesNothing) {
  TempDir dir;
  write_file(dir / "a.txt", "a");
  // Set before the call, so the tool is stopped. The job then succeeds with error "Cancelled" and
  // names nothing as created.
  std::atomic<bool> cancel{true};
  auto out = compress_job({dir / "a.txt"}, dir / "a.zip", cancel, {});
  ASSERT_TRUE(out) << out.error();
  EXPECT_FALSE(out->created);
  EXPECT_EQ(out->error, "Cancelled");
  EXPECT_FALSE(std::filesystem::exists(dir / "a.zip"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(folder)) out.push_back(e.path().filename());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(ExtractJob, ANewFolderIsCreatedAndAnExistingOneGetsTheItems) {
  TempDir dir;
  write_file(dir / "src/a/b.txt", "b");
  write_file(dir / "src/c.txt", "c");
  ASSERT_TRUE(compress_job({dir / "src/a", dir / "src/c.txt"}, dir / "x.zip", kNoCancel, {}));

  // "new" does not exist yet. make_folders creates it, and the staging folder is renamed to
  // "deeper".
  auto fresh = extract_job({dir / "x.zip"}, dir / "new/deeper", {}, kNoCancel, {});
  ASSERT_TRUE(fresh) << fresh.error();
  EXPECT_EQ(fresh->created, dir / "new/deeper");
  EXPECT_EQ(read_all(dir / "new/deeper/a/b.txt"), "b");
  EXPECT_EQ(names_in(dir / "new"), std::vector<std::string>{"deeper"});

  // Into an existing folder: a folder of the same name gets the items
  // inside it, the rest is added whole.
  write_file(dir / "existing/a/mine.txt", "mine");
  // "existing/a" is already a folder, so the archive's "a" is merged into it: only "a/b.txt"
  // counts as added.
  auto into = extract_job({dir / "x.zip"}, dir / "existing", {}, kNoCancel, {});
  ASSERT_TRUE(into) << into.error();
  EXPECT_FALSE(into->created);
  std::vector<std::string> added = into->added;
  // Sorted, because added follows the walk's order.
  std::sort(added.begin(), added.end());
  EXPECT_EQ(added, (std::vector<std::string>{dir / "existing/a/b.txt", dir / "existing/c.txt"}));
  EXPECT_TRUE(into->replaced.empty());
  EXPECT_EQ(names_in(dir / "existing"), (std::vector<std::string>{"a", "c.txt"}));
  EXPECT_EQ(read_all(dir / "existing/a/mine.txt"), "mine");

  // An item already there with nothing to retire it: the job fails and
  // changes nothing.
  write_file(dir / "other/c.txt", "old c");
  // With no retire callback, c.txt stops the job. Anything already placed, such as "a", is removed
  // again in reverse order.
  auto refused = extract_job({dir / "x.zip"}, dir / "other", {}, kNoCancel, {});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Extract failed: " + (dir / "other/c.txt") + " already exists.");
  EXPECT_EQ(names_in(dir / "other"), std::vector<std::string>{"c.txt"});
  EXPECT_EQ(read_all(dir / "other/c.txt"), "old c");
}

TEST(ExtractJob, HardFailures) {
  TempDir dir;
  write_file(dir / "not.zip", "plain text");
  EXPECT_EQ(extract_job({dir / "not.zip"}, std::nullopt, {}, kNoCancel, {}).error(), "No destination folder");
  EXPECT_EQ(extract_job({}, dir / "t", {}, kNoCancel, {}).error(), "No archive");
  // A text file is no archive, so the tool's failure comes back as "Extract failed: …".
  auto bad = extract_job({dir / "not.zip"}, dir / "t", {}, kNoCancel, {});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().rfind("Extract failed: ", 0), 0u) << bad.error();
}

TEST(ExtractJob, CancelledLeavesNothing) {
  TempDir dir;
  write_file(dir / "src/a.txt", "a");
  ASSERT_TRUE(compress_job({dir / "src/a.txt"}, dir / "x.zip", kNoCancel, {}));
  make_dir(dir / "existing");
  std::atomic<bool> cancel{true};
  // Covers both a target that does not exist yet and an existing one.
  for (const std::string target : {dir / "t", dir / "existing"}) {
    auto out = extract_job({dir / "x.zip"}, target, {}, cancel, {});
    ASSERT_TRUE(out) << out.error();
    EXPECT_FALSE(out->created);
    EXPECT_TRUE(out->added.empty());
    EXPECT_EQ(out->error, "Cancelled");
  }
  // No "t" and no ".tessel-extract-" folder remain in either place.
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"existing", "src", "x.zip"}));
  EXPECT_TRUE(names_in(dir / "existing").empty());
}

}  // namespace
}  // namespace tessel
