// The extract and compress kinds as the job worker runs them: what they
// journal, and that writing a ZIP over an existing file keeps the old one.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/ops/job_runner.h"
#include "test_support/ops_fixtures.h"
#include "core/ops/undo.h"
#include "platform/trash.h"

namespace tessel {
namespace {

using testing::present;
using testing::read_all;
using testing::TempDir;
using testing::trashed_from;
using testing::write_file;

// Runs a spec through run_job with silent progress and an empty JobMeasure. The outcome carries
// either a failure message or the job's record and error.
JobOutcome run(const JobSpec& spec) {
  JobProgress progress = JobProgress::silent();
  return run_job(spec, JobMeasure{}, progress);
}

class ArchiveJobs : public ::testing::Test {
 protected:
  testing::PrivateHome home;
  TempDir dir;
};

TEST_F(ArchiveJobs, CompressJournalsTheZipAndTrashesAFileItReplaces) {
  write_file(dir / "src/a.txt", "alpha");
  // The file already at the zip's path must end up in the Trash rather than being overwritten.
  write_file(dir / "out.zip", "an older file the user kept here");
  JobSpec spec;
  spec.kind = JobKind::Compress;
  spec.sources = {dir / "src/a.txt"};
  spec.dest = dir / "out.zip";
  auto outcome = run(spec);
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_FALSE(outcome->error.has_value());
  ASSERT_TRUE(outcome->record.has_value());
  // The record names the new zip as a created file, so undoing it removes the archive.
  EXPECT_EQ(std::get<CreateRecord>(*outcome->record).path, dir / "out.zip");
  EXPECT_NE(read_all(dir / "out.zip"), "an older file the user kept here");

  // Only items trashed from this test's folder are counted: exactly one, the replaced out.zip.
  auto trash = trashed_from({dir.path()});
  ASSERT_EQ(trash.size(), 1u);
  EXPECT_EQ(trash[0].name, "out.zip");
}

TEST_F(ArchiveJobs, ExtractJournalsTheFolderItMade) {
  write_file(dir / "src/a.txt", "alpha");
  JobSpec zip;
  zip.kind = JobKind::Compress;
  zip.sources = {dir / "src/a.txt"};
  zip.dest = dir / "a.zip";
  // This first job only builds a.zip for the extracts below.
  ASSERT_TRUE(run(zip));

  JobSpec into_new;
  into_new.kind = JobKind::Extract;
  into_new.sources = {dir / "a.zip"};
  into_new.dest = dir / "new";
  auto made = run(into_new);
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(read_all(dir / "new/a.txt"), "alpha");
  ASSERT_TRUE(made->record.has_value());
  // Extracting into a folder that does not exist yet journals the whole folder as created, so undo
  // removes it together with its contents.
  EXPECT_EQ(std::get<CreateRecord>(*made->record).path, dir / "new");
  auto undone = undo_record(*made->record);
  ASSERT_TRUE(undone) << undone.error();
  EXPECT_FALSE(present(dir / "new"));

  testing::make_dir(dir / "existing");
  into_new.dest = dir / "existing";
  auto into_existing = run(into_new);
  ASSERT_TRUE(into_existing);
  ASSERT_TRUE(into_existing->record.has_value());
  // When the destination already exists, the record becomes a CopyRecord that lists each file the
  // extract created.
  EXPECT_EQ(std::get<CopyRecord>(*into_existing->record).created, std::vector<std::string>{dir / "existing/a.txt"});
  EXPECT_TRUE(present(dir / "existing/a.txt"));

  JobSpec no_archive;
  no_archive.kind = JobKind::Extract;
  no_archive.dest = dir / "x";
  // A spec with no sources fails before anything is written.
  EXPECT_EQ(run(no_archive).error(), "No archive");
}

std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(folder)) out.push_back(e.path().filename());
  // Sorted, so the checks do not depend on the order the directory lists its entries.
  std::sort(out.begin(), out.end());
  return out;
}

JobSpec extract(const std::string& archive, const std::string& dest) {
  JobSpec spec;
  spec.kind = JobKind::Extract;
  spec.sources = {archive};
  spec.dest = dest;
  return spec;
}

// Extracting over existing items: the user's items go to the Trash first,
// the job journals what it added and replaced, and undo brings the folder
// back as it was (before, the user's file was overwritten for good).
TEST_F(ArchiveJobs, ExtractIntoAnExistingFolderCanBeUndone) {
  write_file(dir / "src/a.txt", "from archive");
  write_file(dir / "src/keep/new.txt", "new");
  write_file(dir / "src/b.txt", "b");
  // The shell gets the test folder as $1 and zips from inside src, so the archive holds the
  // relative paths a.txt, keep/new.txt and b.txt.
  ASSERT_EQ(testing::run_process({"sh", "-c", "cd \"$1/src\" && zip -q -r ../x.zip a.txt keep b.txt", "sh", dir.path()})
                .status,
            0);
  write_file(dir / "dest/a.txt", "mine");
  write_file(dir / "dest/keep/old.txt", "old");

  auto done = run(extract(dir / "x.zip", dir / "dest"));
  ASSERT_TRUE(done) << done.error();
  ASSERT_FALSE(done->error);
  EXPECT_EQ(read_all(dir / "dest/a.txt"), "from archive");
  EXPECT_EQ(read_all(dir / "dest/keep/new.txt"), "new");
  EXPECT_EQ(read_all(dir / "dest/keep/old.txt"), "old");
  EXPECT_EQ(names_in(dir / "dest"), (std::vector<std::string>{"a.txt", "b.txt", "keep"}));
  const auto& record = std::get<CopyRecord>(*done->record);
  // Only a.txt collided with one of the user's files. The keep folder merges, so keep/new.txt
  // counts as created and keep/old.txt is left untouched.
  EXPECT_EQ(record.replaced, std::vector<std::string>{dir / "dest/a.txt"});
  std::vector<std::string> created = record.created;
  std::sort(created.begin(), created.end());
  EXPECT_EQ(created, (std::vector<std::string>{dir / "dest/a.txt", dir / "dest/b.txt", dir / "dest/keep/new.txt"}));
  // Exactly one item went to the Trash: the user's own a.txt.
  ASSERT_EQ(trashed_from({dir.path()}).size(), 1u);

  // Undo deletes the three created files, brings a.txt back from the Trash, and leaves keep with
  // old.txt only.
  EXPECT_EQ(*undo_record(*done->record), "Removed 3 copies");
  EXPECT_EQ(read_all(dir / "dest/a.txt"), "mine");
  EXPECT_EQ(names_in(dir / "dest"), (std::vector<std::string>{"a.txt", "keep"}));
  EXPECT_EQ(names_in(dir / "dest/keep"), std::vector<std::string>{"old.txt"});
  EXPECT_TRUE(trashed_from({dir.path()}).empty());
}

// A disk that fills up (a zip bomb) while extracting over the user's items:
// the job fails, the folder is exactly as it was, nothing is left behind.
TEST_F(ArchiveJobs, AFailedExtractChangesNothing) {
  // A 64 MB tmpfs is far smaller than the 300 MB of zeros packed into the archive below.
  testing::ExtraVolume vol = testing::ExtraVolume::tmpfs("64m");
  if (!vol.ok()) GTEST_SKIP() << "cannot mount a tmpfs here";
  write_file(dir / "src/a.txt", "from archive");
  // Zeros compress to very little even at the fastest level (-1), so the archive is small but
  // unpacks past the volume's size.
  ASSERT_EQ(testing::run_process({"sh", "-c",
                                  "cd \"$1/src\" && head -c 300000000 /dev/zero > z-zeros && "
                                  "zip -q -1 ../bomb.zip a.txt z-zeros && rm z-zeros",
                                  "sh", dir.path()})
                .status,
            0);
  write_file(vol.path() + "/dest/a.txt", "mine");
  // Both an existing folder and a folder that does not exist yet must fail with the free-space
  // message.
  for (const std::string target : {vol.path() + "/dest", vol.path() + "/fresh"}) {
    auto done = run(extract(dir / "bomb.zip", target));
    ASSERT_FALSE(done) << target;
    EXPECT_EQ(done.error(), "Extract failed: the archive unpacks to more than the free space of the drive allows.");
  }
  EXPECT_EQ(read_all(vol.path() + "/dest/a.txt"), "mine");
  // Only dest remains on the volume, so the failed extract into fresh left no folder behind.
  EXPECT_EQ(names_in(vol.path()), std::vector<std::string>{"dest"});
  EXPECT_EQ(names_in(vol.path() + "/dest"), std::vector<std::string>{"a.txt"});
  // Nothing was trashed either, so the user's a.txt was never moved aside.
  EXPECT_TRUE(trashed_from({dir.path(), vol.path()}).empty());
}

}  // namespace
}  // namespace tessel
