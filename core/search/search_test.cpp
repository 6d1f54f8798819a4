/*
 * Tests run_search end to end on temporary trees: batch sizes, result limits and cancel, pruning
 * of hidden and system folders, walk order and links, the ASCII-only case folding of the content
 * test and its first matching line, the overlapping pieces and 64 MiB cap of content reads, and
 * that every reader pool tried gives the same results as the walk alone while keeping open handles
 * bounded. Each test goes through the helper search, which records what send receives into an
 * Outcome. content_tree builds the shared tree for the pool and handle tests.
 */
#include "core/search/search.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <set>
#include <thread>

#include "core/walk/tree_walk.h"
#include "test_support/open_handles.h"
#include "test_support/temp_dir.h"

namespace tessel {
namespace {

using testing::open_handles;
using testing::TempDir;
using testing::write_file;

// Everything one run_search call reported, as the callback saw it; found is run_search's own
// return value, so tests can check it against the number of paths collected.
struct Outcome {
  std::vector<size_t> batch_sizes;
  std::vector<std::string> paths;  // in the order reported
  std::vector<std::string> lines;  // each result's matching line
  uint64_t found = 0;
};

// With cancel_after_first the callback sets that flag after the first batch, so the search sees
// cancel from then on; without it a local flag that is never set stands in. No pool given means
// default_search_pool(opts).
Outcome search(const std::string& root, SearchOpts opts, std::atomic<bool>* cancel_after_first = nullptr,
               std::optional<SearchPool> pool = std::nullopt) {
  std::atomic<bool> never{false};
  const std::atomic<bool>& cancel = cancel_after_first ? *cancel_after_first : never;
  Outcome out;
  out.found = run_search(
      root, opts, cancel,
      [&](std::vector<Entry>&& batch) {
        out.batch_sizes.push_back(batch.size());
        for (auto& e : batch) {
          out.paths.push_back(e.path);
          out.lines.push_back(e.line);
        }
        // Set only after the batch is recorded, so the first batch is always complete in the
        // Outcome before the search can see cancel.
        if (cancel_after_first) cancel_after_first->store(true);
      },
      pool.value_or(default_search_pool(opts)));
  return out;
}

// A tree of `folders` folders of `files` files each; every third file holds
// "Needle", some of them only past the first piece.
void content_tree(const std::string& root, int folders, int files) {
  for (int d = 0; d < folders; ++d) {
    // Every fourth folder (d0, d4, d8, ...) puts its files one level down in deeper, so some
    // folders hold only a folder.
    std::string folder = root + "/d" + std::to_string(d) + (d % 4 == 0 ? "/deeper" : "");
    for (int f = 0; f < files; ++f) {
      std::string text = "file " + std::to_string(f);
      // (d + f) % 3 == 0 picks every third file, so a folder of 30 files holds 10 hits. Odd f
      // prefixes 300 KiB of 'x', putting the needle past the first 256 KiB piece: d = 0, f = 3
      // gives 300 KiB of x, then "the Needle file 3".
      if ((d + f) % 3 == 0) text = (f % 2 ? std::string(300 * 1024, 'x') : std::string()) + "the Needle " + text;
      write_file(folder + "/f" + std::to_string(f) + ".txt", text);
    }
  }
}

std::set<std::string> rel_set(const std::string& root, const std::vector<std::string>& paths) {
  std::set<std::string> out;
  // Drops the root and the slash after it, so results compare as relative paths and order is
  // ignored.
  for (const auto& p : paths) out.insert(p.substr(root.size() + 1));
  return out;
}

TEST(Search, BatchesOfTwoHundredThenTheRest) {
  TempDir dir;
  // 450 names match "*.txt" and other.dat does not, so send sees 200, 200, then the last 50.
  for (int i = 0; i < 450; ++i) write_file(dir / ("f" + std::to_string(i) + ".txt"), "");
  write_file(dir / "other.dat", "");
  Outcome o = search(dir.path(), {"*.txt", "", false, std::nullopt});
  EXPECT_EQ(o.batch_sizes, (std::vector<size_t>{200, 200, 50}));
  EXPECT_EQ(o.found, 450u);

  // With no match send is never called, not even with an empty batch.
  Outcome none = search(dir.path(), {"nothing-like-this", "", false, std::nullopt});
  EXPECT_TRUE(none.batch_sizes.empty());
  EXPECT_EQ(none.found, 0u);
}

TEST(Search, MaxResultsAndCancelStopTheWalk) {
  TempDir dir;
  for (int i = 0; i < 450; ++i) write_file(dir / ("f" + std::to_string(i)), "");
  // A max_results of 0 yields nothing; 5 yields one partial batch of 5, sent when the limit stops
  // the walk.
  EXPECT_EQ(search(dir.path(), {"", "", false, 0}).found, 0u);
  Outcome five = search(dir.path(), {"", "", false, 5});
  EXPECT_EQ(five.found, 5u);
  EXPECT_EQ(five.batch_sizes, (std::vector<size_t>{5}));

  // Cancelled while the first batch is sent: the walk stops at the next entry.
  std::atomic<bool> cancel{false};
  // The callback sets cancel while handling the first full batch of 200, so found stays 200 and no
  // partial batch follows.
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

  // Without hidden, dot-named entries and the "$Recycle.Bin" and "System Volume Information"
  // folders are pruned with all they contain; with hidden set, all five appear.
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
  // a/link points at the sibling target folder: it must be reported as an entry but not entered,
  // so inside.txt is absent from the expected set.
  ASSERT_EQ(symlink((dir / "target").c_str(), (dir / "a/link").c_str()), 0);
  Outcome o = search(dir / "a", {"", "", false, std::nullopt});
  auto rel = rel_set(dir / "a", o.paths);
  EXPECT_EQ(rel, (std::set<std::string>{"b", "b/c", "b/c/deep.txt", "link"}));
  // Index of a path in report order, or paths.size() when it was not reported.
  auto at = [&](const std::string& r) { return std::find(o.paths.begin(), o.paths.end(), dir / ("a/" + r)) - o.paths.begin(); };
  EXPECT_LT(at("b"), at("b/c"));
  EXPECT_LT(at("b/c"), at("b/c/deep.txt"));

  // A root that is itself a link to a folder is entered.
  auto via_link = rel_set(dir / "a/link", search(dir / "a/link", {"", "", false, std::nullopt}).paths);
  // Entering the link root reports target's contents under the link's path.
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
  // The file holds "caf" followed by the two UTF-8 bytes of an upper-case letter outside ASCII.
  write_file(dir / "accent.txt", "caf\xc3\x89");  // É
  write_file(dir / "linked/target.txt", "an invoice");
  ASSERT_EQ(symlink((dir / "linked/target.txt").c_str(), (dir / "link.txt").c_str()), 0);
  ASSERT_EQ(mkfifo((dir / "invoice.fifo").c_str(), 0644), 0);  // opening it would block forever

  // "Invoice" matches INVOICE and invoice whatever their case, and the file reached through
  // link.txt. The folder invoice-folder (its readme says "nothing here") and the FIFO are not hits
  // even though their names contain the word.
  auto hits = rel_set(dir.path(), search(dir.path(), {"", "Invoice", false, std::nullopt}).paths);
  EXPECT_EQ(hits, (std::set<std::string>{"upper.txt", "lower.txt", "linked/target.txt", "link.txt"}));
  EXPECT_TRUE(search(dir.path(), {"", "caf\xc3\xa9", false, std::nullopt}).paths.empty());  // é is not É
  // The exact bytes still match, so only the folding differs.
  EXPECT_EQ(search(dir.path(), {"", "caf\xc3\x89", false, std::nullopt}).found, 1u);
  // Name and content together.
  EXPECT_EQ(rel_set(dir.path(), search(dir.path(), {"*.txt;-link*", "invoice", false, std::nullopt}).paths),
            (std::set<std::string>{"upper.txt", "lower.txt", "linked/target.txt"}));
}

TEST(Search, ContentResultsCarryTheirFirstMatchingLine) {
  TempDir dir;
  // The matching line starts with a tab and a later line also matches: the expected line shows the
  // leading whitespace dropped and only the first match kept.
  write_file(dir / "letter.txt", "Dear customer,\n\tyour INVOICE 42 is attached.\nAnother invoice line.\n");
  auto content = search(dir.path(), {"", "invoice", false, std::nullopt});
  EXPECT_EQ(content.lines, std::vector<std::string>{"your INVOICE 42 is attached."});
  // A name search reads no contents and gives no line.
  auto names = search(dir.path(), {"letter*", "", false, std::nullopt});
  // One result, carrying an empty line.
  EXPECT_EQ(names.lines, std::vector<std::string>{""});
}

// Writes `text` at `offset` of a sparse file of `size` bytes.
void sparse_file(const std::string& path, off_t size, off_t offset, const std::string& text) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  // ftruncate sets the size without writing data; pwrite then places the text at offset.
  ASSERT_EQ(ftruncate(fd, size), 0);
  ASSERT_EQ(pwrite(fd, text.data(), text.size(), offset), static_cast<ssize_t>(text.size()));
  close(fd);
}

TEST(Search, ContentPiecesOverlapAndStopAfterSixtyFourMebibytes) {
  TempDir dir;
  // 256 KiB is the piece size. straddle.bin's needle starts 7 bytes before the first boundary, so
  // it is found only if a piece reaches across that boundary.
  const off_t piece = 256 * 1024;
  const std::string needle = "needle-in-a-haystack";
  sparse_file(dir / "straddle.bin", 3 * piece, piece - 7, needle);       // across the first boundary
  // end.bin is 5 bytes longer than one piece with "needle" in its last 6, so the short final piece
  // must be searched to the end; "NEEDLE" also checks folding.
  sparse_file(dir / "end.bin", piece + 5, piece + 5 - 6, "needle");        // the very last bytes
  // Both files are 100 MiB: the needle at 60 MiB lies within the first 64 MiB and is found, the
  // one at 80 MiB is not.
  sparse_file(dir / "early.bin", 100 << 20, 60 << 20, needle);           // within the first 64 MiB
  sparse_file(dir / "late.bin", 100 << 20, 80 << 20, needle);            // beyond: not searched
  auto hits = rel_set(dir.path(), search(dir.path(), {"", needle, false, std::nullopt}).paths);
  EXPECT_EQ(hits, (std::set<std::string>{"straddle.bin", "early.bin"}));
  auto short_hits = rel_set(dir.path(), search(dir.path(), {"end.bin", "NEEDLE", false, std::nullopt}).paths);
  EXPECT_EQ(short_hits, (std::set<std::string>{"end.bin"}));
}

// However many readers finish in whatever order, results come back in the
// order of the walk, with the same batches, limits and cancel as the walk
// alone gives.
TEST(Search, ReadersHandBackInWalkOrder) {
  TempDir dir;
  content_tree(dir.path(), 24, 40);
  // A folder wider than a chunk, and one deeper than the walk keeps open.
  for (int i = 0; i < 300; ++i) write_file(dir / ("wide/w" + std::to_string(i) + ".txt"), i % 2 ? "needle" : "");
  std::string deep = dir / "deep";
  // Deeper than kMaxOpenFolders, so the walk must drain and close folders mid-search.
  for (int level = 0; level < int(kMaxOpenFolders) + 5; ++level) {
    deep += "/l" + std::to_string(level);
    for (int f = 0; f < 3; ++f) write_file(deep + "/n" + std::to_string(f) + ".txt", "Needle");
  }
  // What the results must be, apart from their order.
  std::set<std::string> want_content, want_names;
  // Expected sets are built independently with std::filesystem. "eedle" catches both "Needle" and
  // "needle", as the ASCII-folded content test does; the name test mirrors "*1*.txt".
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path())) {
    const std::string path = e.path().string(), name = e.path().filename().string();
    if (e.is_regular_file() && testing::read_all(path).find("eedle") != std::string::npos) want_content.insert(path);
    if (name.size() > 4 && name.find('1') != std::string::npos && name.substr(name.size() - 4) == ".txt") {
      want_names.insert(path);
    }
  }
  const SearchOpts content{"", "needle", false, std::nullopt};
  const SearchOpts names{"*1*.txt", "", false, std::nullopt};
  // Pools are {readers, window, wake_batch}; the first is the walk alone with a window of one, the
  // others mix reader counts, window sizes and wake batches.
  const SearchPool pools[] = {{0, 1, 1}, {3, 2, 1}, {2, 128, 32}, {4, 7, 3}};
  for (const auto& opts : {content, names}) {
    Outcome alone = search(dir.path(), opts, nullptr, SearchPool{0, 1, 1});
    // More than 200, so the cancel run below has a full batch to stop after.
    ASSERT_GT(alone.found, 200u);
    EXPECT_EQ(std::set<std::string>(alone.paths.begin(), alone.paths.end()),
              opts.content.empty() ? want_names : want_content);
    EXPECT_EQ(alone.paths.size(), alone.found);
    for (const auto& pool : pools) {
      SCOPED_TRACE("readers " + std::to_string(pool.readers) + " window " + std::to_string(pool.window));
      Outcome o = search(dir.path(), opts, nullptr, pool);
      EXPECT_EQ(o.paths, alone.paths);
      EXPECT_EQ(o.batch_sizes, alone.batch_sizes);

      SearchOpts first = opts;
      // 57 is not a multiple of 200, so the limit ends mid-batch; the results must be exactly the
      // first 57 of the reference run.
      first.max_results = 57;
      Outcome some = search(dir.path(), first, nullptr, pool);
      EXPECT_EQ(some.found, 57u);
      EXPECT_EQ(some.paths, std::vector<std::string>(alone.paths.begin(), alone.paths.begin() + 57));

      std::atomic<bool> cancel{false};
      Outcome cut = search(dir.path(), opts, &cancel, pool);
      EXPECT_EQ(cut.found, 200u);
      EXPECT_EQ(cut.paths, std::vector<std::string>(alone.paths.begin(), alone.paths.begin() + 200));
    }
  }
}

TEST(Search, OpenHandlesStayWithinTheWindowWhateverTheTree) {
  TempDir dir;
  content_tree(dir.path(), 60, 30);
  // A small window with four readers, then the default content pool.
  for (const SearchPool pool : {SearchPool{4, 8, 1}, default_search_pool({"", "needle", true, std::nullopt})}) {
    const size_t before = open_handles();
    std::atomic<bool> done{false};
    size_t most = 0;
    // The watcher samples the handle count until the search returns; most is read only after join.
    std::thread watch([&] {
      while (!done.load()) most = std::max(most, open_handles() - before);
    });
    Outcome o = search(dir.path(), {"", "needle", true, std::nullopt}, nullptr, pool);
    done.store(true);
    watch.join();
    // 60 folders of 10 hits each; hidden is set, so nothing is pruned.
    EXPECT_EQ(o.found, 60u * 10u);
    // Folders held by the walk, folders held by pending files, one file per
    // reader and one for the walk's own thread; the watcher's own listing
    // of /proc/self/fd holds one more.
    EXPECT_LE(most, kMaxOpenFolders + pool.window + pool.readers + 1 + 1);
    // Every handle the search opened is closed by the time run_search returns.
    EXPECT_EQ(open_handles(), before);
  }
}

}  // namespace
}  // namespace tessel
