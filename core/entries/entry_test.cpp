/*
 * Checks the entry rules against real files made in a temporary folder: extension_of and millis_of
 * on fixed inputs, entry_for_path on files, folders, links, dangling links, the root and mode
 * bits, and io_error_message's wording for each error kind. The listing tests compare each entry
 * from list_dir and for_each_entry, field by field, with entry_for_path of that entry's own path,
 * so a listing must describe every child exactly as a lone lookup would. The large-folder test
 * reads the system's order itself with readdir and requires list_dir to keep it.
 */
#include "core/entries/entry.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "test_support/temp_dir.h"

namespace tessel {
namespace {

using testing::TempDir;
using testing::write_file;

TEST(ExtensionOf, AfterTheLastUsableDot) {
  struct Case {
    const char* name;
    const char* want;
  };
  // Each case tests one rule: a dot that is first or last gives no extension, only the text after
  // the last dot counts, and the result is lower-cased.
  const Case cases[] = {
      {".gitignore", ""},     {"archive.", ""},        {"Photo.JPG", "jpg"},
      {"backup.tar.GZ", "gz"}, {"README", ""},          {"a.b.c", "c"},
      {"x.\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9"},  // full Unicode lower case
  };
  for (const auto& c : cases) {
    // The loop would otherwise hide which case failed, so each failure message names its input.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(extension_of(c.name), c.want);
  }
}

TEST(MillisOf, WholeMillisecondsRoundedDownAndZeroBefore1970) {
  // The fields are seconds, nanoseconds and a known flag: 1 s plus 999999999 ns is 1999.999999 ms,
  // which rounds down to 1999.
  EXPECT_EQ(millis_of({1, 999999999, true}), 1999);
  EXPECT_EQ(millis_of({0, 0, true}), 0);
  // -1 s plus 0.5 s is -500 ms, still before 1970, so the result is 0 rather than a negative or
  // rounded value.
  EXPECT_EQ(millis_of({-1, 500000000, true}), 0);
  EXPECT_EQ(millis_of({1700000000, 123456789, false}), 0);  // unknown
  // 1700000000 s times 1000, plus 123456789 ns divided by 1000000 (123), gives 1700000000123.
  EXPECT_EQ(millis_of({1700000000, 123456789, true}), 1700000000123);
}

TEST(EntryForPath, FileFolderAndLinks) {
  TempDir dir;
  write_file(dir / "Photo.JPG", "12345");
  testing::make_dir(dir / "my.folder");
  ASSERT_EQ(symlink((dir / "my.folder").c_str(), (dir / "to-folder").c_str()), 0);
  ASSERT_EQ(symlink((dir / "Photo.JPG").c_str(), (dir / "to-file.lnk").c_str()), 0);
  // The target "gone" is never created, so this link is dangling from the start.
  ASSERT_EQ(symlink((dir / "gone").c_str(), (dir / "dangling").c_str()), 0);

  auto file = entry_for_path(dir / "Photo.JPG");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->name, "Photo.JPG");
  EXPECT_EQ(file->path, dir / "Photo.JPG");
  EXPECT_FALSE(file->is_dir);
  EXPECT_EQ(file->size, 5u);
  EXPECT_EQ(file->ext, "jpg");
  EXPECT_GT(file->modified, 0);
  EXPECT_FALSE(file->is_link);

  auto folder = entry_for_path(dir / "my.folder");
  ASSERT_TRUE(folder);
  EXPECT_TRUE(folder->is_dir);
  EXPECT_EQ(folder->ext, "");
  EXPECT_EQ(folder->size, 0u);

  auto link_dir = entry_for_path(dir / "to-folder");
  ASSERT_TRUE(link_dir);
  EXPECT_TRUE(link_dir->is_link);
  EXPECT_TRUE(link_dir->is_dir);

  auto link_file = entry_for_path(dir / "to-file.lnk");
  ASSERT_TRUE(link_file);
  EXPECT_TRUE(link_file->is_link);
  EXPECT_FALSE(link_file->broken_link);
  EXPECT_EQ(link_file->size, 5u);  // the target's size
  // The extension comes from the link's own name, not from the target's "jpg".
  EXPECT_EQ(link_file->ext, "lnk");

  auto dangling = entry_for_path(dir / "dangling");
  ASSERT_TRUE(dangling);
  EXPECT_TRUE(dangling->is_link);
  EXPECT_TRUE(dangling->broken_link);
  EXPECT_FALSE(dangling->is_dir);
  EXPECT_EQ(dangling->size, (dir / "gone").size());  // the link's own size: its target text

  // After the target folder goes, the link describes itself.
  ASSERT_EQ(rmdir((dir / "my.folder").c_str()), 0);
  // The same path that gave a folder above now gives a broken link, so each call reads the target
  // as it is now.
  auto broken = entry_for_path(dir / "to-folder");
  ASSERT_TRUE(broken);
  EXPECT_TRUE(broken->is_link);
  EXPECT_TRUE(broken->broken_link);
  EXPECT_FALSE(broken->is_dir);
}

TEST(EntryForPath, RootHidesNothingAndKeepsTheCallersText) {
  // "/" has no last component, so its name is the whole path.
  auto root = entry_for_path("/");
  ASSERT_TRUE(root);
  EXPECT_EQ(root->name, "/");
  EXPECT_EQ(root->path, "/");
  EXPECT_TRUE(root->is_dir);
  EXPECT_EQ(root->size, 0u);

  // The path is kept exactly, ".." and trailing slash included, while the name is the last
  // component without the slash.
  auto dotted = entry_for_path("/tmp/../tmp/");
  ASSERT_TRUE(dotted);
  EXPECT_EQ(dotted->path, "/tmp/../tmp/");
  EXPECT_EQ(dotted->name, "tmp");
}

TEST(EntryForPath, AttributesFromTheNameAndModeBits) {
  TempDir dir;
  write_file(dir / ".hidden", "");
  write_file(dir / "locked.txt", "");
  // 0444 clears every write bit, which the entry reports as readonly.
  ASSERT_EQ(chmod((dir / "locked.txt").c_str(), 0444), 0);
  auto hidden = entry_for_path(dir / ".hidden");
  ASSERT_TRUE(hidden);
  // The leading dot alone makes the file hidden; system stays false.
  EXPECT_TRUE(hidden->hidden);
  EXPECT_FALSE(hidden->system);
  EXPECT_FALSE(hidden->readonly);
  auto locked = entry_for_path(dir / "locked.txt");
  ASSERT_TRUE(locked);
  EXPECT_TRUE(locked->readonly);
  EXPECT_FALSE(locked->hidden);
}

TEST(EntryForPath, TimeBefore1970IsZero) {
  TempDir dir;
  write_file(dir / "old.txt", "x");
  struct timespec times[2] = {{-300000000, 0}, {-300000000, 0}};  // 1960
  ASSERT_EQ(utimensat(AT_FDCWD, (dir / "old.txt").c_str(), times, 0), 0);
  auto old = entry_for_path(dir / "old.txt");
  ASSERT_TRUE(old);
  // millis_of turns any time before 1970 into 0, so modified is 0 and not negative.
  EXPECT_EQ(old->modified, 0);
}

// The known kinds get sentences; ENOTDIR is Other, so it shows the path, the system's text and its
// code; an error made from text alone has no code and shows just the text.
TEST(IoErrorMessage, WordsEachKind) {
  using platform::error_from_code;
  EXPECT_EQ(io_error_message(error_from_code(ENOENT), "/a/b"), "/a/b isn't there anymore.");
  EXPECT_EQ(io_error_message(error_from_code(EACCES), "/a/b"),
            "The system won't let Tessel open /a/b. It may need administrator rights.");
  EXPECT_EQ(io_error_message(error_from_code(EEXIST), "/a/b"), "/a/b already exists.");
  EXPECT_EQ(io_error_message(error_from_code(ENOTDIR), "/a/b"), "/a/b: Not a directory (os error 20)");
  EXPECT_EQ(io_error_message(platform::error_with_text("stream ended early"), "/a/b"), "/a/b: stream ended early");
}

std::vector<std::string> names_of(const std::vector<Entry>& entries) {
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.name);
  // Sorted because list_dir keeps the system's order, which the test must not depend on.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ListDir, HiddenFilterJoinedPathsAndBadNames) {
  TempDir dir;
  write_file(dir / "a.txt", "a");
  write_file(dir / ".secret", "s");
  testing::make_dir(dir / "sub");
  // A name holding a byte that is not valid UTF-8 must still be listed.
  write_file(dir / "bad\xFFname.txt", "x");

  auto visible = list_dir(dir.path(), ShowHidden::No);
  ASSERT_TRUE(visible);
  // The name keeps the system's bytes, so its path names the file.
  EXPECT_EQ(names_of(*visible), (std::vector<std::string>{"a.txt", "bad\xFFname.txt", "sub"}));
  for (const auto& e : *visible) EXPECT_EQ(e.path, dir.path() + "/" + e.name);

  // With a trailing slash on the folder the joined paths still have a single slash between folder
  // and name.
  auto all = list_dir(dir.path() + "/", ShowHidden::Yes);
  ASSERT_TRUE(all);
  // a.txt, .secret, sub and the name with the bad byte make four.
  EXPECT_EQ(all->size(), 4u);
  for (const auto& e : *all) EXPECT_EQ(e.path, dir.path() + "/" + e.name);

  testing::make_dir(dir / "empty");
  // An empty folder is a success with no entries, not a failure.
  auto empty = list_dir(dir / "empty", ShowHidden::Yes);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

// A tuple lets one EXPECT_EQ compare every listed field at once; broken_link and line are not
// among them.
auto fields_of(const Entry& e) {
  return std::make_tuple(e.name, e.path, e.is_dir, e.size, e.modified, e.created, e.hidden, e.system, e.readonly,
                         e.is_link, e.ext);
}

// A listing refills one Entry for every child, so each must come out just as
// entry_for_path describes it, whatever came before it in the folder's order.
TEST(ForEachEntry, EachEntryAsItsOwnPathDescribesItAndTheSizeComesFirst) {
  TempDir dir;
  write_file(dir / "photo.JPG", "12345");
  write_file(dir / "notes", "abc");
  write_file(dir / "a-name-much-too-long-to-be-kept-inline.tar.GZ", std::string(3000, 'z'));
  write_file(dir / "locked.txt", "r");
  ASSERT_EQ(chmod((dir / "locked.txt").c_str(), 0444), 0);
  write_file(dir / ".hidden.cfg", "");
  testing::make_dir(dir / "folder.d");
  testing::make_dir(dir / "x");
  // Relative link targets resolve against the folder holding the link.
  ASSERT_EQ(symlink("photo.JPG", (dir / "link.png").c_str()), 0);
  ASSERT_EQ(symlink("folder.d", (dir / "to-folder").c_str()), 0);
  ASSERT_EQ(symlink("gone", (dir / "dangling.lnk").c_str()), 0);

  // Of the ten children only .hidden.cfg starts with a dot, so the listing makes 9 or 10 visits.
  for (ShowHidden hidden : {ShowHidden::No, ShowHidden::Yes}) {
    SCOPED_TRACE(hidden == ShowHidden::Yes ? "hidden shown" : "hidden left out");
    std::vector<ListingSize> starts;
    size_t visits_before_start = 0;
    std::vector<Entry> seen;
    auto status = for_each_entry(
        dir.path(), hidden,
        [&](const ListingSize& size) {
          starts.push_back(size);
          // The number of visits seen when start runs must be 0: the size comes before any entry.
          visits_before_start = seen.size();
        },
        [&](const Entry& e) { seen.push_back(e); });
    ASSERT_TRUE(status);
    EXPECT_EQ(seen.size(), hidden == ShowHidden::Yes ? 10u : 9u);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(visits_before_start, 0u);
    // Nothing vanishes during this listing, so the upper bound equals the visits made.
    EXPECT_EQ(starts[0].entries, seen.size());
    size_t name_bytes = 0;
    for (const auto& e : seen) name_bytes += e.name.size();
    // name_bytes counts only the names that are visited, so with hidden left out it excludes
    // .hidden.cfg.
    EXPECT_EQ(starts[0].name_bytes, name_bytes);
    for (const auto& e : seen) {
      SCOPED_TRACE(e.name);
      // Looking each child up alone catches any field left over from the previous child in the
      // refilled Entry.
      auto want = entry_for_path(e.path);
      ASSERT_TRUE(want);
      EXPECT_EQ(fields_of(e), fields_of(*want));
    }
  }
}

// A folder large enough that the attributes are read on two threads: the
// entries still come in the system's order, each described as alone, with
// the hidden ones left out or kept and links and broken links among them.
TEST(ListDir, LargeFolderInTheSystemsOrder) {
  TempDir dir;
  for (int i = 0; i < 6000; ++i) {
    // Every 7th name starts with a dot and every 3rd ends in ".txt"; for example i = 21 gives
    // ".21.txt".
    const std::string name = (i % 7 == 0 ? "." : "") + std::to_string(i) + (i % 3 == 0 ? ".txt" : "");
    if (i % 11 == 0) {
      ASSERT_EQ(symlink(i % 2 == 0 ? "0.txt" : "gone", (dir / name).c_str()), 0);
    } else if (i % 13 == 0) {
      testing::make_dir(dir / name);
    } else {
      // The rest are files of i % 50 bytes, so sizes vary from 0 to 49.
      write_file(dir / name, std::string(static_cast<size_t>(i % 50), 'x'));
    }
  }
  std::vector<std::string> order;
  // The folder's order is read directly as the reference, without "." and "..".
  if (DIR* d = opendir(dir.path().c_str())) {
    while (struct dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") order.push_back(n);
    }
    closedir(d);
  }
  for (ShowHidden hidden : {ShowHidden::No, ShowHidden::Yes}) {
    SCOPED_TRACE(hidden == ShowHidden::Yes ? "hidden shown" : "hidden left out");
    auto listed = list_dir(dir.path(), hidden);
    ASSERT_TRUE(listed);
    std::vector<std::string> want;
    for (const auto& n : order) {
      // A hidden name is one whose first character is a dot.
      if (hidden == ShowHidden::Yes || n[0] != '.') want.push_back(n);
    }
    ASSERT_EQ(listed->size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      const Entry& e = (*listed)[i];
      // ASSERT stops at the first mismatch instead of reporting thousands of them.
      ASSERT_EQ(e.name, want[i]);
      auto alone = entry_for_path(e.path);
      ASSERT_TRUE(alone);
      ASSERT_EQ(fields_of(e), fields_of(*alone)) << e.name;
    }
  }
}

TEST(ListDir, FailuresOfTheFolderItself) {
  TempDir dir;
  write_file(dir / "file.txt", "x");
  auto missing = list_dir(dir / "nope", ShowHidden::No);
  ASSERT_FALSE(missing);
  // A missing folder gets the NotFound sentence.
  EXPECT_EQ(missing.error(), dir / "nope" + " isn't there anymore.");
  auto not_folder = list_dir(dir / "file.txt", ShowHidden::No);
  ASSERT_FALSE(not_folder);
  // ENOTDIR falls under Other, so the system's text is followed by its code, 20.
  EXPECT_EQ(not_folder.error(), dir / "file.txt" + ": Not a directory (os error 20)");
}

TEST(StatEntry, MissingPathIsWorded) {
  auto missing = stat_entry("/no/such/thing");
  ASSERT_FALSE(missing);
  // stat_entry words the failure the same way as list_dir, through io_error_message.
  EXPECT_EQ(missing.error(), "/no/such/thing isn't there anymore.");
}

}  // namespace
}  // namespace tessel
