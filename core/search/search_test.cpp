#include "core/search/search.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "test_support/temp_dir.h"

namespace tessel {
namespace {

using testing::TempDir;
using testing::write_file;

struct Outcome {
  std::vector<size_t> batch_sizes;
  std::vector<std::string> paths;  // in the order reported
  uint64_t found = 0;
};

Outcome search(const std::string& root, SearchOpts opts, std::atomic<bool>* cancel_after_first = nullptr) {
  std::atomic<bool> never{false};
  const std::atomic<bool>& cancel = cancel_after_first ? *cancel_after_first : never;
  Outcome out;
  out.found = run_search(root, opts, cancel, [&](std::vector<Entry>&& batch) {
    out.batch_sizes.push_back(batch.size());
    for (auto& e : batch) out.paths.push_back(e.path);
    if (cancel_after_first) cancel_after_first->store(true);
  });
  return out;
}

std::set<std::string> rel_set(const std::string& root, const std::vector<std::string>& paths) {
  std::set<std::string> out;
  for (const auto& p : paths) out.insert(p.substr(root.size() + 1));
  return out;
}

TEST(Search, BatchesOfTwoHundredThenTheRest) {
  TempDir dir;
  for (int i = 0; i < 450; ++i) write_file(dir / ("f" + std::to_string(i) + ".txt"), "");
  write_file(dir / "other.dat", "");
  Outcome o = search(dir.path(), {"*.txt", "", false, std::nullopt});
  EXPECT_EQ(o.batch_sizes, (std::vector<size_t>{200, 200, 50}));
  EXPECT_EQ(o.found, 450u);

  Outcome none = search(dir.path(), {"nothing-like-this", "", false, std::nullopt});
  EXPECT_TRUE(none.batch_sizes.empty());
  EXPECT_EQ(none.found, 0u);
}

TEST(Search, MaxResultsAndCancelStopTheWalk) {
  TempDir dir;
  for (int i = 0; i < 450; ++i) write_file(dir / ("f" + std::to_string(i)), "");
  EXPECT_EQ(search(dir.path(), {"", "", false, 0}).found, 0u);
  Outcome five = search(dir.path(), {"", "", false, 5});
  EXPECT_EQ(five.found, 5u);
  EXPECT_EQ(five.batch_sizes, (std::vector<size_t>{5}));

  // Cancelled while the first batch is sent: the walk stops at the next entry.
  std::atomic<bool> cancel{false};
  Outcome cut = search(dir.path(), {"", "", false, std::nullopt}, &cancel);
  EXPECT_EQ(cut.found, 200u);
  EXPECT_EQ(cut.batch_sizes, (std::vector<size_t>{200}));
}

TEST(Search, HiddenAndSystemFoldersArePrunedUnlessAsked) {
  TempDir dir;
  write_file(dir / ".secret/match.txt", "");
  write_file(dir / "$Recycle.Bin/match.txt", "");
  write_file(dir / "System Volume Information/match.txt", "");
  write_file(dir / "open/match.txt", "");
  write_file(dir / ".match.txt", "");

  auto shown = rel_set(dir.path(), search(dir.path(), {"match", "", false, std::nullopt}).paths);
  EXPECT_EQ(shown, (std::set<std::string>{"open/match.txt"}));

  auto all = rel_set(dir.path(), search(dir.path(), {"match", "", true, std::nullopt}).paths);
  EXPECT_EQ(all, (std::set<std::string>{".secret/match.txt", "$Recycle.Bin/match.txt",
                                        "System Volume Information/match.txt", "open/match.txt", ".match.txt"}));
}

TEST(Search, FoldersComeBeforeTheirContentsAndLinksAreNotEntered) {
  TempDir dir;
  write_file(dir / "a/b/c/deep.txt", "");
  write_file(dir / "target/inside.txt", "");
  ASSERT_EQ(symlink((dir / "target").c_str(), (dir / "a/link").c_str()), 0);
  Outcome o = search(dir / "a", {"", "", false, std::nullopt});
  auto rel = rel_set(dir / "a", o.paths);
  EXPECT_EQ(rel, (std::set<std::string>{"b", "b/c", "b/c/deep.txt", "link"}));
  auto at = [&](const std::string& r) { return std::find(o.paths.begin(), o.paths.end(), dir / ("a/" + r)) - o.paths.begin(); };
  EXPECT_LT(at("b"), at("b/c"));
  EXPECT_LT(at("b/c"), at("b/c/deep.txt"));

  // A root that is itself a link to a folder is entered.
  auto via_link = rel_set(dir / "a/link", search(dir / "a/link", {"", "", false, std::nullopt}).paths);
  EXPECT_EQ(via_link, (std::set<std::string>{"inside.txt"}));
  // A root that isn't there gives nothing.
  EXPECT_EQ(search(dir / "nope", {"", "", false, std::nullopt}).found, 0u);
}

TEST(Search, ContentTestFoldsAsciiOnlyAndSkipsFoldersAndSpecialFiles) {
  TempDir dir;
  write_file(dir / "upper.txt", "Dear customer, INVOICE attached");
  write_file(dir / "lower.txt", "invoice");
  write_file(dir / "none.txt", "receipt");
  write_file(dir / "invoice-folder/readme", "nothing here");
  write_file(dir / "accent.txt", "caf\xc3\x89");  // É
  write_file(dir / "linked/target.txt", "an invoice");
  ASSERT_EQ(symlink((dir / "linked/target.txt").c_str(), (dir / "link.txt").c_str()), 0);
  ASSERT_EQ(mkfifo((dir / "invoice.fifo").c_str(), 0644), 0);  // opening it would block forever

  auto hits = rel_set(dir.path(), search(dir.path(), {"", "Invoice", false, std::nullopt}).paths);
  EXPECT_EQ(hits, (std::set<std::string>{"upper.txt", "lower.txt", "linked/target.txt", "link.txt"}));
  EXPECT_TRUE(search(dir.path(), {"", "caf\xc3\xa9", false, std::nullopt}).paths.empty());  // é is not É
  EXPECT_EQ(search(dir.path(), {"", "caf\xc3\x89", false, std::nullopt}).found, 1u);
  // Name and content together.
  EXPECT_EQ(rel_set(dir.path(), search(dir.path(), {"*.txt;-link*", "invoice", false, std::nullopt}).paths),
            (std::set<std::string>{"upper.txt", "lower.txt", "linked/target.txt"}));
}

// Writes `text` at `offset` of a sparse file of `size` bytes.
void sparse_file(const std::string& path, off_t size, off_t offset, const std::string& text) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, size), 0);
  ASSERT_EQ(pwrite(fd, text.data(), text.size(), offset), static_cast<ssize_t>(text.size()));
  close(fd);
}

TEST(Search, ContentPiecesOverlapAndStopAfterSixtyFourMebibytes) {
  TempDir dir;
  const off_t piece = 256 * 1024;
  const std::string needle = "needle-in-a-haystack";
  sparse_file(dir / "straddle.bin", 3 * piece, piece - 7, needle);       // across the first boundary
  sparse_file(dir / "end.bin", piece + 5, piece + 5 - 6, "needle");        // the very last bytes
  sparse_file(dir / "early.bin", 100 << 20, 60 << 20, needle);           // within the first 64 MiB
  sparse_file(dir / "late.bin", 100 << 20, 80 << 20, needle);            // beyond: not searched
  auto hits = rel_set(dir.path(), search(dir.path(), {"", needle, false, std::nullopt}).paths);
  EXPECT_EQ(hits, (std::set<std::string>{"straddle.bin", "early.bin"}));
  auto short_hits = rel_set(dir.path(), search(dir.path(), {"end.bin", "NEEDLE", false, std::nullopt}).paths);
  EXPECT_EQ(short_hits, (std::set<std::string>{"end.bin"}));
}

}  // namespace
}  // namespace tessel
