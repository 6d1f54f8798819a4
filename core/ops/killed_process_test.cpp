// The real `tessel rpc` killed with SIGKILL part-way through an operation:
// what it leaves must never pass for the user's data, and nothing of the
// user's may be lost.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include "test_support/ops_fixtures.h"

namespace tessel {
namespace {

using testing::ExtraVolume;
using testing::present;
using testing::RpcChild;
using testing::TempDir;

// No record is left in the state folder (the undo history, which lives
// there too, is no record of unfinished work).
bool no_records(const std::string& state) {
  for (const auto& item : std::filesystem::directory_iterator(state)) {
    std::string name = item.path().filename();
    // The undo history is kept on purpose, and so is a killed job's record
    // until the user resumes or discards it.
    if (name != "undo-history.json" && name != "undo-history.lock" && name.rfind("job-", 0) != 0) return false;
  }
  return true;
}

std::string q(const std::string& s) { return "\"" + s + "\""; }

void write_pattern(const std::string& path, uint64_t bytes) {
  std::string block(1 << 20, '\0');
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 13 + 5);
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  for (uint64_t left = bytes; left > 0; left -= block.size()) {
    ASSERT_EQ(write(fd, block.data(), block.size()), static_cast<ssize_t>(block.size()));
  }
  close(fd);
}

std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(folder)) out.push_back(e.path().filename());
  return out;
}

// Nothing is left in the state folder but the records of the killed jobs,
// which stay listed as interrupted until the user resumes or discards them.
// A move across file systems killed while it copies: nothing appears under
// the final name (before, a part of the file did), and the source is whole.
TEST(KilledProcess, MoveAcrossFileSystemsLeavesNoPartialFile) {
  auto vol = ExtraVolume::tmpfs("512m");
  if (!vol.ok()) GTEST_SKIP() << "cannot mount a tmpfs here";
  testing::PrivateHome home;
  TempDir dir;
  const uint64_t size = 300ull << 20;
  write_pattern(dir / "big.bin", size);

  RpcChild rpc;
  ASSERT_TRUE(rpc.ok());
  rpc.send(R"({"id":1,"cmd":"queue_job","args":{"spec":{"kind":"move","sources":[)" + q(dir / "big.bin") +
           R"(],"dest":)" + q(vol.path()) + "}}}");
  bool copying = false;
  while (auto line = rpc.line()) {
    // The first progress event with bytes done: the copy is under way.
    if (line->find(R"("state":"running")") != std::string::npos && line->find(R"("done":0,)") == std::string::npos) {
      copying = true;
      break;
    }
  }
  ASSERT_TRUE(copying);
  rpc.kill9();

  EXPECT_FALSE(present(vol.path() + "/big.bin"));
  EXPECT_EQ(names_in(vol.path()), std::vector<std::string>{});
  struct stat st;
  ASSERT_EQ(stat((dir / "big.bin").c_str(), &st), 0);
  EXPECT_EQ(static_cast<uint64_t>(st.st_size), size);
}

size_t count_temporary(const std::string& folder) {
  size_t n = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    n += e.path().filename().string().rfind(".tessel-rename-", 0) == 0;
  }
  return n;
}

// Starts a batch rename of `count` items in `folder` (f<i> → g<i>) in a
// real `tessel rpc` and kills it once items carry temporary names.
// Answers whether the kill came part-way.
bool kill_during_rename(const std::string& folder, int count) {
  for (int i = 0; i < count; ++i) testing::write_file(folder + "/f" + std::to_string(i), std::to_string(i));
  std::string pairs;
  for (int i = 0; i < count; ++i) {
    if (i) pairs += ",";
    pairs += "[" + q(folder + "/f" + std::to_string(i)) + ",\"g" + std::to_string(i) + "\"]";
  }
  RpcChild rpc;
  if (!rpc.ok()) return false;
  rpc.send(R"({"id":1,"cmd":"rename_many","args":{"pairs":[)" + pairs + "]}}");
  for (int tries = 0; tries < 20000; ++tries) {
    if (count_temporary(folder) > 0) {
      rpc.kill9();
      return count_temporary(folder) > 0;
    }
  }
  return false;
}

// Each item has its old name or its new one, and no temporary name is left.
void expect_whole(const std::string& folder, int count) {
  EXPECT_EQ(count_temporary(folder), 0u);
  size_t old_names = 0, new_names = 0;
  for (int i = 0; i < count; ++i) {
    old_names += present(folder + "/f" + std::to_string(i));
    new_names += present(folder + "/g" + std::to_string(i));
  }
  EXPECT_EQ(old_names + new_names, static_cast<size_t>(count));
  // One batch is rolled back or finished as a whole.
  EXPECT_TRUE(old_names == 0 || new_names == 0) << old_names << " old, " << new_names << " new";
}

// A batch rename killed part-way used to leave thousands of items under
// hidden temporary names with no record of their names. Its record lets the
// next start of Tessel put every item right.
TEST(KilledProcess, ABatchRenameIsPutRightAtTheNextStart) {
  testing::PrivateHome home;
  TempDir dir;
  testing::make_dir(dir / "many");
  ASSERT_TRUE(kill_during_rename(dir / "many", 20000)) << "the rename ended before it could be killed";
  auto next = testing::run_process({testing::tessel_bin(), "call", "undo_list"});
  EXPECT_EQ(next.status, 0) << next.err;
  expect_whole(dir / "many", 20000);
  EXPECT_TRUE(no_records(home.state()));
}

size_t count_named(const std::string& folder, const std::string& prefix) {
  size_t n = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder)) n += e.path().filename().string().rfind(prefix, 0) == 0;
  return n;
}

// `count` files "f<i>" holding `text` in `folder`.
void write_files(const std::string& folder, int count, const std::string& text) {
  for (int i = 0; i < count; ++i) testing::write_file(folder + "/f" + std::to_string(i), text);
}

// An extraction into a folder killed at the moment `ready` first answers
// true; answers whether it came.
template <class Ready>
bool kill_during_extract(const std::string& zip, const std::string& dest, Ready ready) {
  RpcChild rpc;
  if (!rpc.ok()) return false;
  rpc.send(R"({"id":1,"cmd":"queue_job","args":{"spec":{"kind":"extract","sources":[)" + q(zip) + R"(],"dest":)" +
           q(dest) + R"(,"policy":"replace"}}})");
  for (int tries = 0; tries < 2000000; ++tries) {
    if (ready()) {
      rpc.kill9();
      return true;
    }
  }
  return false;
}

// Killed while the archive tool writes: the hidden folder it wrote into is
// gone at the next start (it used to stay for good), and the folder holds
// exactly what it held before.
TEST(KilledProcess, AnExtractionKilledWhileTheToolRunsLeavesNothing) {
  testing::PrivateHome home;
  TempDir dir;
  testing::make_dir(dir / "src");
  write_files(dir / "src", 3000, "new");
  auto zipped = testing::run_process({"sh", "-c", "cd \"$1/src\" && bsdtar -a -cf ../a.zip .", "sh", dir.path()});
  ASSERT_EQ(zipped.status, 0) << zipped.err;
  testing::make_dir(dir / "dest");
  testing::write_file(dir / "dest/mine.txt", "mine");
  ASSERT_TRUE(kill_during_extract(dir / "a.zip", dir / "dest",
                                  [&] { return count_named(dir / "dest", ".tessel-extract-") > 0; }));
  auto next = testing::run_process({testing::tessel_bin(), "call", "undo_list"});
  EXPECT_EQ(next.status, 0) << next.err;
  EXPECT_EQ(names_in(dir / "dest"), std::vector<std::string>{"mine.txt"});
  EXPECT_TRUE(no_records(home.state()));
}

// Killed while the extracted items are put in place (each one already
// there going to the Trash first): the next start finishes the placing, so
// the folder holds the whole archive, every file it replaced is in the
// Trash, and nothing is left hidden.
TEST(KilledProcess, AnExtractionKilledWhilePlacingIsFinished) {
  testing::PrivateHome home;
  TempDir dir;
  testing::make_dir(dir / "src");
  write_files(dir / "src", 3000, "new");
  auto zipped = testing::run_process({"sh", "-c", "cd \"$1/src\" && bsdtar -a -cf ../a.zip .", "sh", dir.path()});
  ASSERT_EQ(zipped.status, 0) << zipped.err;
  testing::make_dir(dir / "dest");
  write_files(dir / "dest", 3000, "old");
  const std::string trashed = home.trash() + "/files";
  ASSERT_TRUE(kill_during_extract(dir / "a.zip", dir / "dest", [&] {
    struct stat st;
    return stat(trashed.c_str(), &st) == 0 && !std::filesystem::is_empty(trashed);
  }));
  const size_t placed_before = count_named(trashed, "f");
  auto next = testing::run_process({testing::tessel_bin(), "call", "undo_list"});
  EXPECT_EQ(next.status, 0) << next.err;
  EXPECT_EQ(count_named(dir / "dest", ".tessel-extract-"), 0u);
  EXPECT_EQ(count_named(dir / "dest", "f"), 3000u);
  for (int i = 0; i < 3000; ++i) ASSERT_EQ(testing::read_all(dir / ("dest/f" + std::to_string(i))), "new") << i;
  EXPECT_EQ(count_named(trashed, "f"), 3000u) << placed_before << " had been replaced at the kill";
  EXPECT_TRUE(no_records(home.state()));
}

// A copy onto a file system without files that have no name (here a FUSE
// mirror, as with FAT and exFAT drives) writes under a hidden temporary
// name; killed part-way, that file used to stay for good. The next start
// removes it.
TEST(KilledProcess, ACopyKilledOnAFileSystemWithoutUnnamedFilesLeavesNothing) {
  TempDir mirror;
  testing::make_dir(mirror / "backing");
  testing::make_dir(mirror / "mnt");
  auto mounted = testing::run_process({"bindfs", mirror / "backing", mirror / "mnt"});
  if (mounted.status != 0) GTEST_SKIP() << "cannot mount a FUSE mirror here: " << mounted.err;
  struct Unmount {
    std::string path;
    ~Unmount() { testing::run_process({"umount", "-l", path}); }
  } unmount{mirror / "mnt"};
  testing::PrivateHome home;
  TempDir dir;
  const uint64_t size = 200ull << 20;
  write_pattern(dir / "big.bin", size);

  for (const char* kind : {"copy", "move"}) {
    SCOPED_TRACE(kind);
    RpcChild rpc;
    ASSERT_TRUE(rpc.ok());
    rpc.send(std::string(R"({"id":1,"cmd":"queue_job","args":{"spec":{"kind":")") + kind + R"(","sources":[)" +
             q(dir / "big.bin") + R"(],"dest":)" + q(mirror / "mnt") + "}}}");
    bool copying = false;
    for (int tries = 0; tries < 2000000 && !copying; ++tries) copying = count_named(mirror / "backing", ".tessel-copy-") > 0;
    ASSERT_TRUE(copying);
    rpc.kill9();
    ASSERT_EQ(count_named(mirror / "backing", ".tessel-copy-"), 1u);

    auto next = testing::run_process({testing::tessel_bin(), "call", "undo_list"});
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(names_in(mirror / "backing"), std::vector<std::string>{});
    struct stat st;
    ASSERT_EQ(stat((dir / "big.bin").c_str(), &st), 0);
    EXPECT_EQ(static_cast<uint64_t>(st.st_size), size);
  }
  EXPECT_TRUE(no_records(home.state()));
}

// A rename record as a batch of process `pid` writes it.
std::string rename_record(const std::vector<std::array<std::string, 3>>& steps, bool second_pass) {
  auto field = [](const std::string& v) { return std::to_string(v.size()) + ":" + v + "\n"; };
  std::string text = "tessel-rename 1\n" + field(std::to_string(steps.size()));
  for (const auto& s : steps) text += field(s[0]) + field(s[1]) + field(s[2]);
  return second_pass ? text + "second pass\n" : text;
}

// What a start of Tessel does with the records it finds: one that is not
// what Tessel writes, or sits where others could have written it, is never
// acted on, and a start never hangs or reads without bound.
TEST(KilledProcess, RecordsThatAreNotTesselsAreNeverActedOn) {
  testing::PrivateHome home;
  TempDir dir;
  const std::string f = dir / "f";
  testing::make_dir(f);
  testing::make_dir(dir / "elsewhere");
  const std::string dead = "4000000";  // above any process id the system gives
  const std::string ours = ".tessel-rename-" + dead + "-";
  testing::write_file(f + "/" + ours + "0", "ours, in its own folder");
  testing::write_file(dir / ("elsewhere/" + ours + "1"), "ours, in another folder");
  testing::write_file(f + "/unrelated.txt", "not ours");

  struct Case {
    const char* what;
    std::vector<std::array<std::string, 3>> steps;
  };
  const Case cases[] = {
      {"a temporary name in another folder than the item", {{f + "/x", dir / ("elsewhere/" + ours + "1"), f + "/y"}}},
      {"a temporary name that is not one of ours", {{f + "/moved.txt", f + "/unrelated.txt", f + "/y"}}},
      {"temporary names of two processes",
       {{f + "/x", f + "/" + ours + "0", f + "/y"}, {f + "/z", f + "/.tessel-rename-1234-0", f + "/w"}}},
      {"a path through ..", {{f + "/../x", f + "/" + ours + "0", f + "/y"}}},
      {"a new name in another folder", {{f + "/x", f + "/" + ours + "0", dir / "elsewhere/y"}}},
  };
  testing::make_dir(home.state());
  chmod(home.state().c_str(), 0700);
  int n = 0;
  for (const auto& c : cases) {
    for (bool second : {false, true}) {
      testing::write_file(home.state() + "/rename-" + dead + "-1-" + std::to_string(n++) + ".journal",
                          rename_record(c.steps, second));
    }
  }
  // A FIFO named like a record: opening it to read would wait forever.
  ASSERT_EQ(mkfifo((home.state() + "/rename-" + dead + "-1-100.journal").c_str(), 0600), 0);
  // A record far larger than any Tessel writes (sparse: it costs nothing here).
  const std::string huge = home.state() + "/rename-" + dead + "-1-101.journal";
  testing::write_file(huge, rename_record({{f + "/x", f + "/" + ours + "0", f + "/y"}}, false));
  ASSERT_EQ(truncate(huge.c_str(), 300ll << 20), 0);
  // A record writable by others.
  const std::string open_record = home.state() + "/rename-" + dead + "-1-102.journal";
  testing::write_file(open_record, rename_record({{f + "/x", f + "/" + ours + "0", f + "/y"}}, false));
  chmod(open_record.c_str(), 0666);
  // A record of another user's (only root can make one).
  const std::string foreign = home.state() + "/rename-" + dead + "-1-103.journal";
  testing::write_file(foreign, rename_record({{f + "/x", f + "/" + ours + "0", f + "/y"}}, false));
  chmod(foreign.c_str(), 0600);
  const bool as_root = geteuid() == 0 && chown(foreign.c_str(), 65534, 65534) == 0;
  if (!as_root) std::filesystem::remove(foreign);

  auto start = testing::run_process({testing::tessel_bin(), "call", "undo_list"});
  EXPECT_EQ(start.status, 0) << start.err;
  for (const auto& c : cases) EXPECT_NE(start.err.find("without acting on it"), std::string::npos) << c.what;
  EXPECT_EQ(testing::read_all(f + "/" + ours + "0"), "ours, in its own folder");
  EXPECT_EQ(testing::read_all(dir / ("elsewhere/" + ours + "1")), "ours, in another folder");
  EXPECT_EQ(testing::read_all(f + "/unrelated.txt"), "not ours");
  EXPECT_EQ(names_in(f).size(), 2u);
  // Every one of them was removed, with a note.
  EXPECT_TRUE(no_records(home.state())) << start.err;
  for (const char* why : {"not a regular file", "larger than any record Tessel writes", "writable by other users"}) {
    EXPECT_NE(start.err.find(why), std::string::npos) << why << "\n" << start.err;
  }
  if (as_root) {
    EXPECT_NE(start.err.find("owned by another user"), std::string::npos) << start.err;
  }
}

// A state folder that others can write may hold records they made: none is
// acted on or removed.
TEST(KilledProcess, RecordsInAFolderOthersCanWriteAreLeftAlone) {
  testing::PrivateHome home;
  TempDir dir;
  const std::string dead = "4000000";
  const std::string temp = dir / (".tessel-rename-" + dead + "-0");
  testing::write_file(temp, "item");
  testing::make_dir(home.state());
  const std::string record = home.state() + "/rename-" + dead + "-1-0.journal";
  testing::write_file(record, rename_record({{dir / "item.txt", temp, dir / "new.txt"}}, false));
  chmod(record.c_str(), 0600);
  chmod(home.state().c_str(), 0777);
  auto start = testing::run_process({testing::tessel_bin(), "call", "undo_list"});
  EXPECT_EQ(start.status, 0) << start.err;
  EXPECT_NE(start.err.find("the folder is writable by other users"), std::string::npos) << start.err;
  EXPECT_TRUE(present(temp));
  EXPECT_FALSE(present(dir / "item.txt"));
  EXPECT_TRUE(present(record));

  // Once the folder is the user's alone, the same record is acted on.
  chmod(home.state().c_str(), 0700);
  start = testing::run_process({testing::tessel_bin(), "call", "undo_list"});
  EXPECT_EQ(testing::read_all(dir / "item.txt"), "item");
  EXPECT_FALSE(present(record));
}

}  // namespace
}  // namespace tessel
