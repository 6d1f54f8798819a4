// A folder of the destination swapped for a link to another folder while a
// job writes into it: a copy with "replace", a merge, an extraction into an existing
// folder and a sync must put nothing in the folder the link leads to, and
// where the swap makes them fail, fail with a message and keep everything
// of the user's (in place, or in the Trash).
#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <thread>

#include "core/ops/job_runner.h"
#include "test_support/ops_fixtures.h"

namespace tessel {
namespace {

namespace fs = std::filesystem;
using testing::read_all;
using testing::TempDir;
using testing::write_file;

constexpr int kRuns = 150;

// Exchanges `a` and `b` (a folder and a link) as fast as it can until stopped.
class Swapper {
 public:
  Swapper(std::string a, std::string b) : a_(std::move(a)), b_(std::move(b)) {
    thread_ = std::thread([this] {
      while (!stop_.load(std::memory_order_relaxed)) {
        renameat2(AT_FDCWD, a_.c_str(), AT_FDCWD, b_.c_str(), RENAME_EXCHANGE);
      }
    });
  }
  ~Swapper() {
    stop_ = true;
    thread_.join();
  }

 private:
  std::string a_, b_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Every regular file's content below `root`, links never followed.
std::string parent_of(const std::string& path) { return fs::path(path).parent_path().string(); }

std::multiset<std::string> contents_below(const std::string& root) {
  std::multiset<std::string> out;
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(root, ec))) return out;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec) && !it->is_symlink(ec)) out.insert(read_all(it->path().string()));
  }
  return out;
}

class SwappedTarget : public ::testing::Test {
 protected:
  // D holds "sub" (a folder with the user's file) and "lnk", a link to OUT,
  // which holds a file of its own.
  void fresh_target(int run) {
    target = dir / ("D" + std::to_string(run));
    write_file(target + "/sub/a.txt", "the user's a " + std::to_string(run));
    write_file(target + "/sub/mine.txt", "the user's own " + std::to_string(run));
    ASSERT_EQ(symlink(out().c_str(), (target + "/lnk").c_str()), 0);
  }

  std::string out() const { return dir / "OUT"; }

  // OUT holds what it held; the user's files of this run are below D or in
  // the Trash.
  void expect_nothing_lost_or_leaked(int run, const JobOutcome& outcome) {
    EXPECT_EQ(contents_below(out()), std::multiset<std::string>{"kept outside"}) << "run " << run;
    if (!outcome) {
      EXPECT_FALSE(outcome.error().empty()) << "run " << run;
    } else if (outcome->error) {
      EXPECT_FALSE(outcome->error->empty()) << "run " << run;
    }
    auto everywhere = contents_below(target);
    for (const auto& c : contents_below(home.trash() + "/files")) everywhere.insert(c);
    for (const char* kept : {"the user's a ", "the user's own "}) {
      EXPECT_EQ(everywhere.count(kept + std::to_string(run)), 1u) << kept << "of run " << run;
    }
  }

  JobOutcome run(const JobSpec& spec) {
    JobProgress progress = JobProgress::silent();
    return run_job(spec, JobMeasure{}, progress);
  }

  testing::PrivateHome home;
  TempDir dir;
  std::string target;
};

TEST_F(SwappedTarget, CopyWithReplaceWritesNothingThroughTheLink) {
  write_file(out() + "/keep.txt", "kept outside");
  write_file(dir / "S/sub/a.txt", "copied a");
  write_file(dir / "S/sub/deeper/b.txt", "copied b");
  write_file(dir / "S/sub/deeper/more/c.txt", "copied c");
  for (int i = 0; i < kRuns; ++i) {
    fresh_target(i);
    JobSpec spec;
    spec.kind = JobKind::Copy;
    spec.sources = {dir / "S/sub"};
    spec.dest = target;
    spec.policy = ConflictPolicy::Replace;
    JobOutcome outcome = [&] {
      Swapper swap(target + "/sub", target + "/lnk");
      return run(spec);
    }();
    expect_nothing_lost_or_leaked(i, outcome);
    if (HasFailure()) break;
  }
}

// A merge goes into "sub" through its open handle at every level: the swap
// makes it fail with a message or keep both beside "sub", never write into
// OUT; a move also keeps every moved file somewhere below the source or D.
TEST_F(SwappedTarget, MergeWritesNothingThroughTheLink) {
  write_file(out() + "/keep.txt", "kept outside");
  for (JobKind kind : {JobKind::Copy, JobKind::Move}) {
    const bool move = kind == JobKind::Move;
    for (int i = 0; i < kRuns; ++i) {
      std::string source = dir / ((move ? "M" : "S") + std::to_string(move ? i : 0)) + "/sub";
      if (move || i == 0) {
        write_file(source + "/a.txt", "merged a");
        write_file(source + "/deeper/b.txt", "merged b");
        write_file(source + "/deeper/more/c.txt", "merged c");
      }
      fresh_target(move ? kRuns + i : i);
      JobSpec spec;
      spec.kind = kind;
      spec.sources = {source};
      spec.dest = target;
      spec.policy = ConflictPolicy::Merge;
      JobOutcome outcome = [&] {
        Swapper swap(target + "/sub", target + "/lnk");
        return run(spec);
      }();
      expect_nothing_lost_or_leaked(move ? kRuns + i : i, outcome);
      if (move) {
        auto moved = contents_below(parent_of(source));
        for (const auto& c : contents_below(target)) moved.insert(c);
        for (const char* item : {"merged a", "merged b", "merged c"}) {
          EXPECT_EQ(moved.count(item), 1u) << item << " of run " << i;
        }
      }
      if (HasFailure()) return;
    }
  }
}

TEST_F(SwappedTarget, ExtractIntoAnExistingFolderWritesNothingThroughTheLink) {
  write_file(out() + "/keep.txt", "kept outside");
  write_file(dir / "Z/sub/a.txt", "extracted a");
  write_file(dir / "Z/sub/deeper/b.txt", "extracted b");
  write_file(dir / "Z/sub/deeper/more/c.txt", "extracted c");
  auto zipped = testing::run_process({"bsdtar", "-a", "-c", "-f", dir / "x.zip", "-C", dir / "Z", "sub"});
  ASSERT_EQ(zipped.status, 0) << zipped.err;
  for (int i = 0; i < kRuns; ++i) {
    fresh_target(i);
    JobSpec spec;
    spec.kind = JobKind::Extract;
    spec.sources = {dir / "x.zip"};
    spec.dest = target;
    JobOutcome outcome = [&] {
      Swapper swap(target + "/sub", target + "/lnk");
      return run(spec);
    }();
    expect_nothing_lost_or_leaked(i, outcome);
    if (HasFailure()) break;
  }
}

TEST_F(SwappedTarget, SyncIntoAFolderWritesNothingThroughTheLink) {
  write_file(out() + "/keep.txt", "kept outside");
  write_file(dir / "S/sub/a.txt", "synced a");
  write_file(dir / "S/sub/deeper/b.txt", "synced b");
  for (int i = 0; i < kRuns; ++i) {
    fresh_target(i);
    JobSpec spec;
    spec.kind = JobKind::Sync;
    spec.sources = {dir / "S"};
    spec.dest = target;
    spec.rels = {"sub/a.txt", "sub/deeper", "sub/deeper/b.txt"};
    JobOutcome outcome = [&] {
      Swapper swap(target + "/sub", target + "/lnk");
      return run(spec);
    }();
    expect_nothing_lost_or_leaked(i, outcome);
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace tessel
