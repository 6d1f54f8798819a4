// The extract and compress kinds as the job worker runs them: what they
// journal, and that writing a ZIP over an existing file keeps the old one.
#include <gtest/gtest.h>

#include "core/ops/job_runner.h"
#include "test_support/ops_fixtures.h"
#include "core/ops/undo.h"
#include "platform/trash.h"

namespace tessel {
namespace {

using testing::present;
using testing::read_all;
using testing::TempDir;
using testing::write_file;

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
  write_file(dir / "out.zip", "an older file the user kept here");
  JobSpec spec;
  spec.kind = JobKind::Compress;
  spec.sources = {dir / "src/a.txt"};
  spec.dest = dir / "out.zip";
  auto outcome = run(spec);
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_FALSE(outcome->error.has_value());
  ASSERT_TRUE(outcome->record.has_value());
  EXPECT_EQ(std::get<CreateRecord>(*outcome->record).path, dir / "out.zip");
  EXPECT_NE(read_all(dir / "out.zip"), "an older file the user kept here");

  auto trash = platform::list_trash();
  ASSERT_TRUE(trash);
  ASSERT_EQ(trash->size(), 1u);
  EXPECT_EQ((*trash)[0].name, "out.zip");
}

TEST_F(ArchiveJobs, ExtractJournalsOnlyAFolderItMade) {
  write_file(dir / "src/a.txt", "alpha");
  JobSpec zip;
  zip.kind = JobKind::Compress;
  zip.sources = {dir / "src/a.txt"};
  zip.dest = dir / "a.zip";
  ASSERT_TRUE(run(zip));

  JobSpec into_new;
  into_new.kind = JobKind::Extract;
  into_new.sources = {dir / "a.zip"};
  into_new.dest = dir / "new";
  auto made = run(into_new);
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(read_all(dir / "new/a.txt"), "alpha");
  ASSERT_TRUE(made->record.has_value());
  EXPECT_EQ(std::get<CreateRecord>(*made->record).path, dir / "new");
  auto undone = undo_record(*made->record);
  ASSERT_TRUE(undone) << undone.error();
  EXPECT_FALSE(present(dir / "new"));

  testing::make_dir(dir / "existing");
  into_new.dest = dir / "existing";
  auto into_existing = run(into_new);
  ASSERT_TRUE(into_existing);
  EXPECT_FALSE(into_existing->record.has_value());
  EXPECT_TRUE(present(dir / "existing/a.txt"));

  JobSpec no_archive;
  no_archive.kind = JobKind::Extract;
  no_archive.dest = dir / "x";
  EXPECT_EQ(run(no_archive).error(), "No archive");
}

}  // namespace
}  // namespace tessel
