// The undo history on disk: what a read trusts, the bounds, two processes
// sharing one file, and the history across a restart of the real program.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <thread>

#include "app/undo_history_file.h"
#include "app/undo_history_store.h"
#include "core/ops/transfer.h"
#include "core/ops/undo.h"
#include "core/ops/undo_journal.h"
#include "test_support/ops_fixtures.h"

namespace tessel {
namespace {

using testing::present;
using testing::read_all;
using testing::run_process;
using testing::tessel_bin;
using testing::TempDir;
using testing::write_file;

// Builds one entry of each record kind, with ids that rise but leave gaps, so a round trip shows
// ids are kept as given rather than numbered again.
std::vector<UndoEntry> one_of_each(const TempDir& dir) {
  write_file(dir / "made.txt", "made");
  CopyRecord copy{{dir / "made.txt", dir / "gone.txt"}, {dir / "made.txt"}, {}};
  // Only made.txt gets a stamp, taken after it was written, so the decoded record can be checked
  // against the file as it still stands.
  copy.stamps[dir / "made.txt"] = *stamp_of(dir / "made.txt");
  const std::string odd = dir / "caf\xE9.txt";  // not UTF-8: travels as \udce9
  return {
      {3, "Copy 2 items", copy, 1000},
      {4, "Move", MoveRecord{{{dir / "a", dir / "b/a"}}, {dir / "b/a"}, {dir / "emptied"}}, 2000},
      {7, "Rename", RenameRecord{{{dir / "x.txt", odd}}}, 3000},
      {9, "Delete to Trash", TrashRecord{{dir / "t1", dir / "t2"}}, 4000},
      {12, "New file caf\xE9.txt", CreateRecord{odd}, 5000},
  };
}

TEST(UndoHistoryFile, EveryKindComesBackAsWritten) {
  TempDir dir;
  auto entries = one_of_each(dir);
  // The unused id of 20 is above every entry's id (the highest is 12), as the decoder demands; the
  // "id that was given already" case below is refused for breaking this.
  auto stored = decode_undo_history(encode_undo_history({entries, 20}));
  ASSERT_TRUE(stored) << stored.error();
  EXPECT_EQ(stored->unused_id, 20u);
  auto* back = &stored->entries;
  ASSERT_EQ(back->size(), entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(entries[i].label);
    EXPECT_EQ((*back)[i].id, entries[i].id);
    EXPECT_EQ((*back)[i].label, entries[i].label);
    EXPECT_EQ((*back)[i].time, entries[i].time);
    // Encoding both sides again compares every field of the record, the stray-byte paths included,
    // without a comparison written out for each kind.
    EXPECT_EQ(encode_undo_entry((*back)[i]), encode_undo_entry(entries[i]));
  }
  // The copy that has a stamp is as it was; the one without counts as changed.
  const auto& copy = std::get<CopyRecord>((*back)[0].record);
  EXPECT_FALSE(changed_since(dir / "made.txt", copy.stamps.at(dir / "made.txt")));
  // The decoder returned a stamp for gone.txt though none was written; once a file is there, that
  // stamp must count as changed.
  write_file(dir / "gone.txt", "");
  EXPECT_TRUE(changed_since(dir / "gone.txt", copy.stamps.at(dir / "gone.txt")));
}

// Each case is a text the writer never produces. Decoding must fail, and its message must begin
// with the expected words, so "damaged: " stands for any damaged message.
TEST(UndoHistoryFile, RefusesWhatItDoesNotWrite) {
  // With unused_id 1000, every id in these cases is below it, so only the fault a case names can
  // trigger its refusal.
  const std::string head = R"({"format":"tessel-undo-history","version":1,"unused_id":1000,"entries":[)";
  auto file = [&](const std::string& entry) { return head + entry + "]}"; };
  std::string many;
  // Ids 1 to 201 are distinct and all below 1000: one entry more than the 200 the journal keeps,
  // so the count alone is at fault.
  for (int i = 1; i <= 201; ++i) {
    many += (i > 1 ? "," : "") + std::string(R"({"id":)") + std::to_string(i) +
            R"(,"label":"n","time":1,"kind":"create","path":"/tmp/x"})";
  }
  struct Case {
    const char* name;
    std::string text;
    const char* why;
  };
  const std::vector<Case> cases = {
      {"not JSON", "{\"format\":", "damaged: "},
      {"another program's", R"({"format":"x","version":1,"entries":[]})", "not an undo history of Tessel"},
      {"an id that was given already", R"({"format":"tessel-undo-history","version":1,"unused_id":2,"entries":[{"id":2,"label":"n","time":1,"kind":"create","path":"/tmp/x"}]})", "damaged: entry 1: an id at or above the unused one"},
      {"another version", R"({"format":"tessel-undo-history","version":2,"entries":[]})", "written by another version of Tessel"},
      {"a relative path", file(R"({"id":1,"label":"n","time":1,"kind":"create","path":"tmp/x"})"), "damaged: entry 1: path: not a plain absolute path"},
      {"a .. component", file(R"({"id":1,"label":"n","time":1,"kind":"trash","paths":["/home/../etc"]})"), "damaged: entry 1: paths: not a plain absolute path"},
      {"a NUL", file(R"({"id":1,"label":"n","time":1,"kind":"create","path":"/tmp/a\u0000b"})"), "damaged: entry 1: path: not a plain absolute path"},
      {"a rename into another folder", file(R"({"id":1,"label":"n","time":1,"kind":"rename","pairs":[["/home/u/a","/etc/a"]]})"), "damaged: entry 1: pairs: a rename across folders"},
      {"an unknown field", file(R"({"id":1,"label":"n","time":1,"kind":"create","path":"/tmp/x","then":"rm"})"), "damaged: entry 1: a field Tessel doesn't write"},
      {"an unknown kind", file(R"({"id":1,"label":"n","time":1,"kind":"delete","path":"/tmp/x"})"), "damaged: entry 1: an unknown kind of change"},
      {"id 0", file(R"({"id":0,"label":"n","time":1,"kind":"create","path":"/tmp/x"})"), "damaged: entry 1: id: not a positive whole number"},
      {"a negative time", file(R"({"id":1,"label":"n","time":-5,"kind":"create","path":"/tmp/x"})"), "damaged: entry 1: time: not a time"},
      {"an id given twice", file(R"({"id":1,"label":"n","time":1,"kind":"create","path":"/tmp/x"},{"id":1,"label":"n","time":1,"kind":"create","path":"/tmp/y"})"), "damaged: entry 2: an id given twice"},
      {"nothing to undo", file(R"({"id":1,"label":"n","time":1,"kind":"trash","paths":[]})"), "damaged: entry 1: nothing to undo"},
      {"a path that is a number", file(R"({"id":1,"label":"n","time":1,"kind":"copy","created":[[5,null]],"replaced":[]})"), "damaged: entry 1: created: not a path"},
      {"more entries than kept", file(many), "damaged: too many entries"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = decode_undo_history(c.text);
    ASSERT_FALSE(got);
    // rfind from position 0 matches only at the start, which makes this a prefix test.
    EXPECT_EQ(got.error().rfind(c.why, 0), 0u) << got.error();
  }
}

TEST(UndoHistoryJournal, KeepsTheNewest200AndNothingOlderThan30Days) {
  // Now is day 100 in milliseconds, so a time 31 days back is still a positive number.
  const int64_t now = 100LL * 24 * 3600 * 1000;
  const int64_t day = 24LL * 3600 * 1000;
  std::vector<UndoEntry> entries;
  // 205 entries, ids 1 to 205, all 10 days old: within the age limit, so only the count limit
  // applies.
  for (uint64_t i = 1; i <= 205; ++i) entries.push_back({i, "n", CreateRecord{"/tmp/x"}, now - 10 * day});
  entries[204].time = now + day;  // a clock set back since: counts as new
  UndoJournal::trim(entries, now);
  ASSERT_EQ(entries.size(), 200u);
  // The five oldest (ids 1 to 5) went from the front, leaving ids 6 to 205; the entry dated in the
  // future stays.
  EXPECT_EQ(entries.front().id, 6u);
  entries[0].time = now - 31 * day;
  entries[1].time = now - 29 * day;
  // Only id 6 is past 30 days; id 7, at 29 days, now heads the list.
  UndoJournal::trim(entries, now);
  EXPECT_EQ(entries.front().id, 7u);
}

// Each test gets a private home whose state folder holds the history file, and the name a refused
// file is moved to.
class UndoHistoryStoreTest : public ::testing::Test {
 protected:
  testing::PrivateHome home;
  TempDir dir;
  std::string file() const { return home.state() + "/undo-history.json"; }
  std::string refused() const { return home.state() + "/undo-history.refused.json"; }
};

TEST_F(UndoHistoryStoreTest, TwoProcessesShareOneHistoryWithoutLosingEntries) {
  // Two journals with counters of their own stand for two processes.
  std::atomic<uint64_t> ids_a{1}, ids_b{1};
  // Both counters start at 1, so ids that are distinct across the two journals must come from the
  // shared file, not from the counters.
  UndoJournal a(ids_a), b(ids_b);
  a.attach(make_undo_history_store());
  b.attach(make_undo_history_store());
  // The two threads push 40 entries each at the same time, so writes to the one file interleave.
  std::thread ta([&] {
    for (int i = 0; i < 40; ++i) a.push("a" + std::to_string(i), CreateRecord{dir / "x"});
  });
  std::thread tb([&] {
    for (int i = 0; i < 40; ++i) b.push("b" + std::to_string(i), CreateRecord{dir / "x"});
  });
  ta.join();
  tb.join();
  auto seen_a = a.list(), seen_b = b.list();
  // 80 is 40 from each side: no push overwrote the other's.
  ASSERT_EQ(seen_a.size(), 80u);
  std::set<uint64_t> ids;
  for (size_t i = 0; i < seen_a.size(); ++i) {
    // Both journals read the same entries in the same order.
    EXPECT_EQ(seen_a[i].id, seen_b[i].id);
    ids.insert(seen_a[i].id);
  }
  EXPECT_EQ(ids.size(), 80u) << "an id was given twice";
  // An entry one process undoes is gone for the other.
  auto taken = b.take(seen_a.front().id);
  ASSERT_TRUE(taken);
  EXPECT_EQ(a.take(seen_a.front().id).error(), "That change can't be undone anymore.");
  // A third process starts after both: its ids follow theirs.
  std::atomic<uint64_t> ids_c{1};
  UndoJournal c(ids_c);
  c.attach(make_undo_history_store());
  // Attaching moved c's counter past every id already in the file.
  EXPECT_GT(ids_c.load(), *ids.rbegin());
}

// Each case plants a file the store must refuse: the list starts empty, the problem names the
// reason and where the file was moved, and the next push starts a new file.
TEST_F(UndoHistoryStoreTest, ADamagedOrForeignHistoryIsSetAsideWithAMessage) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    const char* why;
  };
  const std::vector<Case> cases = {
      {"damaged", [](const std::string& f) { write_file(f, "{\"format\":\"tessel-undo-history\",\"version\":1,\"entr"); }, "damaged"},
      {"another version", [](const std::string& f) { write_file(f, R"({"format":"tessel-undo-history","version":9,"entries":[]})"); }, "written by another version of Tessel"},
      {"writable by others",
       [](const std::string& f) {
         write_file(f, R"({"format":"tessel-undo-history","version":1,"unused_id":1,"entries":[]})");
         // 0666 makes the file writable by group and others as well.
         chmod(f.c_str(), 0666);
       },
       "writable by other users"},
      {"a link", [&](const std::string& f) { ASSERT_EQ(symlink((dir / "elsewhere").c_str(), f.c_str()), 0); }, "not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::make_dir(home.state());
    // Removes the new file the case before wrote, so each case starts from its own planted file
    // only.
    unlink(file().c_str());
    c.make(file());
    std::atomic<uint64_t> ids{1};
    UndoJournal journal(ids);
    journal.attach(make_undo_history_store());
    EXPECT_TRUE(journal.list().empty());
    auto problem = journal.store_problem();
    ASSERT_TRUE(problem);
    EXPECT_NE(problem->find(c.why), std::string::npos) << *problem;
    EXPECT_NE(problem->find("set aside as " + refused()), std::string::npos) << *problem;
    EXPECT_TRUE(present(refused()));
    // The history goes on in a new file of its own.
    ASSERT_TRUE(journal.push("after", CreateRecord{dir / "x"}));
    // The file written after the refusal decodes as a history of its own.
    EXPECT_TRUE(decode_undo_history(read_all(file())));
  }
}

// The store checks the file's mode again on each read, not only when attached.
TEST_F(UndoHistoryStoreTest, AFileMadeWritableToOthersAfterItWasReadIsReadAgainAndRefused) {
  std::atomic<uint64_t> ids{1};
  UndoJournal journal(ids);
  journal.attach(make_undo_history_store());
  ASSERT_TRUE(journal.push("mine", CreateRecord{dir / "x"}));
  ASSERT_EQ(journal.list().size(), 1u);
  // The mode changes after the store has already read and written the file.
  chmod(file().c_str(), 0666);
  EXPECT_TRUE(journal.list().empty());
  EXPECT_NE(journal.store_problem().value_or("").find("writable by other users"), std::string::npos);
}

// With the state folder writable by anyone, the store leaves the file there alone and keeps the
// history in memory.
TEST_F(UndoHistoryStoreTest, AFolderOthersCanWriteKeepsTheHistoryInMemory) {
  testing::make_dir(home.state());
  const std::string planted = R"({"format":"tessel-undo-history","version":1,"unused_id":2,"entries":[{"id":1,"label":"n","time":1,"kind":"create","path":"/tmp/x"}]})";
  write_file(file(), planted);
  // 0777 lets any user write in the state folder.
  chmod(home.state().c_str(), 0777);
  std::atomic<uint64_t> ids{1};
  UndoJournal journal(ids);
  journal.attach(make_undo_history_store());
  ASSERT_TRUE(journal.push("mine", CreateRecord{dir / "x"}));
  auto list = journal.list();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].label, "mine");
  EXPECT_NE(journal.store_problem().value_or("").find("writable by other users"), std::string::npos);
  EXPECT_EQ(read_all(file()), planted);  // neither trusted nor touched
  // Puts the state folder back to owner-only before the test ends.
  chmod(home.state().c_str(), 0700);
}

// A history planted by hand names an existing file as the output of a copy, with no stamp; undoing
// it must send the file to the Trash, not delete it.
TEST_F(UndoHistoryStoreTest, AForgedCopyWithoutItsStampNeverRemovesTheFileForGood) {
  // A history naming a file the program never made, as if it were a copy.
  write_file(dir / "precious.txt", "years of work");
  testing::make_dir(home.state());
  // The entry's time is now, so it falls within the 30 days the journal keeps.
  write_file(file(), R"({"format":"tessel-undo-history","version":1,"unused_id":2,"entries":[{"id":1,"label":"Copy","time":)" +
                         std::to_string(UndoJournal::now_ms()) + R"(,"kind":"copy","created":[[")" + dir / "precious.txt" +
                         R"(",null]],"replaced":[]}]})");
  // 0600 lets the file pass the check for writable by others.
  chmod(file().c_str(), 0600);
  std::atomic<uint64_t> ids{1};
  UndoJournal journal(ids);
  journal.attach(make_undo_history_store());
  ASSERT_EQ(journal.list().size(), 1u);
  // No id means the newest entry is undone.
  ASSERT_TRUE(undo(journal, std::nullopt));
  EXPECT_FALSE(present(dir / "precious.txt"));
  // Lists the Trash's items whose original place is in dir.
  auto trashed = testing::trashed_from({dir.path()});
  ASSERT_EQ(trashed.size(), 1u);  // in the Trash, where the user can get it back
  EXPECT_EQ(trashed[0].name, "precious.txt");
}

// The history across a restart of the real program: a change made by one
// process is undone by the next.
TEST_F(UndoHistoryStoreTest, CtrlZAfterARestartUndoesTheLastChangeBeforeIt) {
  write_file(dir / "src/a.txt", "a");
  testing::make_dir(dir / "dst");
  // Each call runs the real program as a process of its own, so the history reaches the next call
  // only through the file.
  auto made = run_process({tessel_bin(), "call", "new_item",
                           R"({"parent":")" + dir.path() + R"(","name":"notes.txt","folder":false})"});
  ASSERT_EQ(made.status, 0) << made.err;
  // A copy job, queued after the new file and so newer than it in the history.
  auto copied = run_process({tessel_bin(), "call", "queue_job",
                             R"({"spec":{"kind":"copy","sources":[")" + dir / "src/a.txt" + R"("],"dest":")" +
                                 dir / "dst" + R"(","policy":"skip"}})"});
  ASSERT_EQ(copied.status, 0) << copied.err;
  ASSERT_TRUE(present(dir / "dst/a.txt"));

  auto listed = run_process({tessel_bin(), "call", "undo_history"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find(R"("label":"New file notes.txt")"), std::string::npos) << listed.out;
  // The copy is undone first, being the newest entry; its source stays.
  auto undone = run_process({tessel_bin(), "call", "undo", R"({"id":null})"});
  ASSERT_EQ(undone.status, 0) << undone.err;
  EXPECT_EQ(undone.out, "\"Removed 1 copy\"\n");
  EXPECT_FALSE(present(dir / "dst/a.txt"));
  EXPECT_TRUE(present(dir / "src/a.txt"));
  // The next undo reaches the new file, made before the copy.
  undone = run_process({tessel_bin(), "call", "undo", R"({"id":null})"});
  EXPECT_EQ(undone.out, "\"Removed notes.txt\"\n");
  EXPECT_FALSE(present(dir / "notes.txt"));
  // With the history empty, undo exits with status 1 and says so on stderr.
  undone = run_process({tessel_bin(), "call", "undo", R"({"id":null})"});
  EXPECT_EQ(undone.status, 1);
  EXPECT_EQ(undone.err, "Nothing to undo.\n");
}

}  // namespace
}  // namespace tessel
