// The job queue end to end: commands through the Backend, events from the
// one job worker, on real temp folders.
#include "app/job_worker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>

#include "app/backend.h"
#include "test_support/ops_fixtures.h"

namespace tessel {
namespace {

using testing::present;
using testing::read_all;
using testing::TempDir;
using testing::write_file;

// Turns the callback of Backend::invoke into a blocking call: the promise is set from the callback
// and get() waits for it, so the reply is in hand and the callback has run before the promise on
// this stack goes away.
Reply call(Backend& b, const std::string& name, const std::string& args) {
  std::promise<Reply> p;
  auto f = p.get_future();
  b.invoke(name, args, [&p](Reply r) { p.set_value(std::move(r)); });
  return f.get();
}

// Quotes and escapes a path as a JSON literal, so it can be matched exactly against the text of an
// event.
std::string q(const std::string& s) { return json_string(s); }

// Collects the "job" events of a backend, in order.
class Events {
 public:
  // Listens on every channel but keeps only "job" payloads, in the order the hub delivers them;
  // any event sent before this subscription is not seen.
  explicit Events(Backend& b) : b_(b) {
    token_ = b.events().subscribe([this](std::string_view ch, const std::string& payload) {
      if (ch != "job") return;
      std::lock_guard lock(m_);
      all_.push_back(payload);
      // The hook runs with m_ held, so it must not call of(), all() or on_event() on this object:
      // the mutex is not recursive.
      if (on_event_) on_event_(payload);
      // Wakes any of() that waits, so it can check again whether the job has ended.
      cv_.notify_all();
    });
  }
  ~Events() { b_.events().unsubscribe(token_); }

  // Waits for the final event of `id` and answers every event of it.
  std::vector<std::string> of(uint64_t id) {
    std::unique_lock lock(m_);
    auto mine = [&] {
      std::vector<std::string> out;
      for (const auto& e : all_) {
        rapidjson::Document d;
        d.Parse(e.c_str());
        // Each "job" payload is taken to carry a numeric "id"; only that job's events are kept, in
        // arrival order.
        if (d["id"].GetUint64() == id) out.push_back(e);
      }
      return out;
    };
    cv_.wait(lock, [&] {
      auto m = mine();
      // No event of this id yet: the worker has not started the job, so keep waiting.
      if (m.empty()) return false;
      rapidjson::Document d;
      d.Parse(m.back().c_str());
      std::string s = d["state"].GetString();
      // The three final states a job can end in; "running" and "queued" mean more events follow.
      return s == "done" || s == "error" || s == "cancelled";
    });
    // Called with the lock still held, so it returns the same events the predicate just saw.
    return mine();
  }
  std::vector<std::string> all() {
    std::lock_guard lock(m_);
    return all_;
  }
  // Set it before queueing a job so the hook sees that job's first events.
  void on_event(std::function<void(const std::string&)> f) {
    std::lock_guard lock(m_);
    on_event_ = std::move(f);
  }

 private:
  Backend& b_;
  uint64_t token_ = 0;
  std::mutex m_;
  std::condition_variable cv_;
  std::vector<std::string> all_;
  std::function<void(const std::string&)> on_event_;
};

// Wraps the spec as the "spec" argument; the reply holds the new id as text. A refused job records
// a test failure and gives 0.
uint64_t queue(Backend& b, const std::string& spec) {
  Reply r = call(b, "queue_job", R"({"spec":)" + spec + "}");
  EXPECT_TRUE(r.ok) << r.value;
  return r.ok ? std::stoull(r.value) : 0;
}

class JobWorkerTest : public ::testing::Test {
 protected:
  testing::PrivateHome home;
  TempDir dir;
};

// Three 10-byte files give a total of 30. The first event has the spec's own label "" and no dest;
// the later ones use the label "Copy", and only the progress events carry the dest.
TEST_F(JobWorkerTest, ACopyJobsEventsFromQueuedToDone) {
  for (auto n : {"a", "b", "c"}) write_file(dir / (std::string("src/") + n), "0123456789");
  testing::make_dir(dir / "dst");
  Backend b({});
  b.start();
  Events events(b);
  uint64_t id = queue(b, R"({"kind":"copy","label":"","sources":[)" + q(dir / "src/a") + "," + q(dir / "src/b") + "," +
                             q(dir / "src/c") + R"(],"dest":)" + q(dir / "dst") + "}");
  auto ev = events.of(id);
  const std::string n = std::to_string(id);
  ASSERT_GE(ev.size(), 4u);
  EXPECT_EQ(ev[0], R"({"id":)" + n +
                       R"(,"label":"","state":"queued","done":0,"total":0,"current":"","error":null,"undo":null,"dest":null})");
  EXPECT_EQ(ev[1], R"({"id":)" + n +
                       R"(,"label":"Copy","state":"running","done":0,"total":0,"current":"Measuring…","error":null,"undo":null,"dest":null})");
  // The first progress report comes after file a, so it shows 10 of 30.
  EXPECT_EQ(ev[2], R"({"id":)" + n + R"(,"label":"Copy","state":"running","done":10,"total":30,"current":)" +
                       q(dir / "src/a") + R"(,"error":null,"undo":null,"dest":)" + q(dir / "dst") + "}");
  // The undo entry takes the next id after the job's own.
  EXPECT_EQ(ev.back(), R"({"id":)" + n + R"(,"label":"Copy","state":"done","done":30,"total":30,"current":"","error":null,"undo":{"id":)" +
                           std::to_string(id + 1) + R"(,"label":"Copy"},"dest":)" + q(dir / "dst") + "}");
  EXPECT_EQ(call(b, "undo_list", "{}").value, R"([{"id":)" + std::to_string(id + 1) + R"(,"label":"Copy"}])");
  // An id of null undoes the latest entry, which removes all three copies.
  EXPECT_EQ(call(b, "undo", R"({"id":null})").value, R"("Removed 3 copies")");
  EXPECT_FALSE(present(dir / "dst/a"));
}

TEST_F(JobWorkerTest, HardFailuresAndKindsNotBuiltHere) {
  Backend b({});
  b.start();
  Events events(b);
  struct Case {
    std::string spec, want;
  };
  // Each want is a piece of the final event's text, not all of it.
  const Case cases[] = {
      {R"({"kind":"copy","sources":["/x"],"dest":null})", R"("state":"error","done":0,"total":0,"current":"","error":"No destination folder","undo":null,"dest":null})"},
      {R"({"kind":"compress","dest":"/tmp/x.zip"})", R"("error":"Nothing to compress","undo":null,"dest":"/tmp/x.zip"})"},
      {R"({"kind":"sync","dest":"/tmp"})", R"("error":"No source folder",)"},
      {R"({"kind":"extract","sources":["/a.zip"]})", R"("error":"No destination folder",)"},
      {R"({"kind":"delete","sources":[)" + q(dir / "gone") + "]}", R"("error":)" + q(dir / "gone" + " isn't there anymore.")},
      {R"({"kind":"sync","sources":["/a"],"dest":"/b"})", R"("state":"done","done":0,"total":0,"current":"","error":null,"undo":null,)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spec);
    // Each case is queued and awaited before the next one, so only one case is running at any
    // time.
    auto ev = events.of(queue(b, c.spec));
    EXPECT_NE(ev.back().find(c.want), std::string::npos) << ev.back();
  }
}

// The backend is never started: these replies come from decoding, before any job is queued.
TEST_F(JobWorkerTest, SpecDecodingErrors) {
  Backend b({});
  struct Case {
    std::string args, want;
  };
  const Case cases[] = {
      {R"({"spec":{"sources":[]}})", "invalid arguments for command queue_job: argument spec: missing field kind"},
      {R"({"spec":{"kind":"copyy"}})", "invalid arguments for command queue_job: argument spec: field kind: unknown word \"copyy\", expected one of copy, move, trash, delete, extract, compress, sync"},
      {R"({"spec":{"kind":{"copy":1}}})", "invalid arguments for command queue_job: argument spec: field kind: expected one of copy, move, trash, delete, extract, compress, sync"},
      {R"({"spec":{"kind":"copy","policy":"overwrite"}})", "invalid arguments for command queue_job: argument spec: field policy: unknown word \"overwrite\", expected one of replace, keep_both, skip, merge"},
      {R"({"spec":{"kind":"copy","sources":"/x"}})", "invalid arguments for command queue_job: argument spec: field sources: expected a list"},
      {R"({})", "invalid arguments for command queue_job: missing argument spec"},
  };
  for (const auto& c : cases) {
    Reply r = call(b, "queue_job", c.args);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.value, c.want);
  }
  // Fields of other names are ignored; null means absent.
  EXPECT_TRUE(call(b, "queue_job", R"({"spec":{"kind":"trash","extra":1,"dest":null,"policy":null,"label":null}})").ok);
  // A cancel of an id that is not known answers "null".
  EXPECT_EQ(call(b, "cancel_job", R"({"id":987654})").value, "null");
}

TEST_F(JobWorkerTest, TwoJobsRunOneAfterTheOther) {
  write_file(dir / "f", "x");
  Backend b({});
  b.start();
  Events events(b);
  // Both jobs copy f into the folder it is in, so they share a drive, and the second may only
  // start after the first has ended.
  uint64_t first = queue(b, R"({"kind":"copy","sources":[)" + q(dir / "f") + R"(],"dest":)" + q(dir.path()) + "}");
  uint64_t second = queue(b, R"({"kind":"copy","sources":[)" + q(dir / "f") + R"(],"dest":)" + q(dir.path()) + "}");
  events.of(second);
  auto all = events.all();
  size_t first_final = 0, second_queued = 0;
  for (size_t i = 0; i < all.size(); ++i) {
    // Matching at position 0 with the trailing comma keeps id 1 from also matching id 12:
    // "{"id":1," is not a prefix of "{"id":12,".
    if (all[i].find(R"({"id":)" + std::to_string(first) + ",") == 0 && all[i].find(R"("state":"done")") != std::string::npos) first_final = i;
    if (all[i].find(R"({"id":)" + std::to_string(second) + ",") == 0 && all[i].find(R"("state":"queued")") != std::string::npos) second_queued = i;
  }
  // The second job's "queued" event is sent only when the worker starts it, so it must come after
  // the first job's "done".
  EXPECT_LT(first_final, second_queued);
  EXPECT_EQ(read_all(dir / "f (3)"), "x");
}

// Jobs cancelled while they wait (the worker has not started yet) leave the
// queue at once: "queued", then "cancelled", and nothing is done.
TEST_F(JobWorkerTest, CancelledWhileWaiting) {
  write_file(dir / "c.txt", "c");
  write_file(dir / "t.txt", "t");
  testing::make_dir(dir / "dst");
  Backend b({});
  // Subscribed before start() and before any job, so no event is missed.
  Events events(b);
  uint64_t copy = queue(b, R"({"kind":"copy","sources":[)" + q(dir / "c.txt") + R"(],"dest":)" + q(dir / "dst") + "}");
  uint64_t del = queue(b, R"({"kind":"delete","sources":[)" + q(dir / "c.txt") + "]}");
  uint64_t trash = queue(b, R"({"kind":"trash","sources":[)" + q(dir / "t.txt") + "]}");
  // The cancels come before start(), so no job has begun; each one gets only "queued" and then
  // "cancelled".
  for (uint64_t id : {copy, del, trash}) call(b, "cancel_job", R"({"id":)" + std::to_string(id) + "}");
  b.start();
  auto c = events.of(copy);
  EXPECT_EQ(c.size(), 2u);
  EXPECT_NE(c.back().find(R"("state":"cancelled","done":0,"total":0,"current":"","error":"Cancelled","undo":null)"), std::string::npos) << c.back();
  EXPECT_NE(events.of(del).back().find(R"("state":"cancelled","done":0,"total":0,"current":"","error":"Cancelled","undo":null)"), std::string::npos);
  auto t = events.of(trash).back();
  EXPECT_NE(t.find(R"("state":"cancelled","done":0,"total":0,"current":"","error":"Cancelled","undo":null)"), std::string::npos) << t;
  EXPECT_TRUE(present(dir / "t.txt"));
  // The delete of c.txt was cancelled too, so the file is still there.
  EXPECT_TRUE(present(dir / "c.txt"));
  EXPECT_FALSE(present(dir / "dst/c.txt"));
}

TEST_F(JobWorkerTest, ASourceThatVanishedBeforeItsTurn) {
  write_file(dir / "v.txt", "v");
  Backend b({});
  Events events(b);
  uint64_t id = queue(b, R"({"kind":"move","sources":[)" + q(dir / "v.txt") + R"(],"dest":)" + q(dir / "out") + "}");
  // The source is removed between queueing and start(), so the move finds it gone at its turn.
  ASSERT_EQ(unlink((dir / "v.txt").c_str()), 0);
  b.start();
  auto last = events.of(id).back();
  EXPECT_NE(last.find(R"("state":"error","done":0,"total":0,"current":"","error":)" + q(dir / "v.txt" + " isn't there anymore.") + R"(,"undo":null)"), std::string::npos) << last;
}

// A big file advances block by block: the first report goes out at once,
// after the first 1 MiB; the last event has every byte.
TEST_F(JobWorkerTest, ABigFileReportsItsBlocks) {
  {
    // 20 blocks of 1 MiB give 20 × 1048576 = 20971520 bytes.
    std::string block(1 << 20, 'z');
    std::ofstream out(dir / "twenty.bin", std::ios::binary);
    for (int i = 0; i < 20; ++i) out << block;
  }
  testing::make_dir(dir / "dst");
  Backend b({});
  b.start();
  Events events(b);
  auto ev = events.of(queue(b, R"({"kind":"copy","sources":[)" + q(dir / "twenty.bin") + R"(],"dest":)" + q(dir / "dst") + "}"));
  // ev[0] is "queued" and ev[1] is "Measuring…", so ev[2] is the first block's report. The total
  // equals the file size, so it was not doubled for a verify pass.
  EXPECT_NE(ev[2].find(R"("state":"running","done":1048576,"total":20971520,)"), std::string::npos) << ev[2];
  EXPECT_NE(ev.back().find(R"("state":"done","done":20971520,"total":20971520,)"), std::string::npos) << ev.back();
  EXPECT_EQ(read_all(dir / "dst/twenty.bin").size(), 20971520u);
}

// Cancel during a 1 GiB copy: the partial target goes, the job ends
// "cancelled" with "Cancelled" and nothing to undo.
TEST_F(JobWorkerTest, CancelDuringABigCopy) {
  int fd = open((dir / "huge.bin").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  // Reserves 1 GiB (1 << 30 = 1073741824 bytes) without writing it, so the file is made quickly.
  ASSERT_EQ(posix_fallocate(fd, 0, 1ll << 30), 0);
  close(fd);
  testing::make_dir(dir / "dst");
  Backend b({});
  b.start();
  Events events(b);
  // Atomic because the hook runs on a job's thread while the test thread stores the id.
  std::atomic<uint64_t> id{0};
  events.on_event([&](const std::string& e) {
    // Cancels at the first progress report that has copied something, so the job stops partway
    // through the file.
    if (e.find(R"("state":"running","done":)") != std::string::npos && e.find(R"("done":0,)") == std::string::npos) {
      b.state().cancel(id.load());
    }
  });
  id = queue(b, R"({"kind":"copy","sources":[)" + q(dir / "huge.bin") + R"(],"dest":)" + q(dir / "dst") + "}");
  auto last = events.of(id).back();
  EXPECT_NE(last.find(R"("state":"cancelled",)"), std::string::npos) << last;
  // The total still shows the full measured size; only the progress is cut short.
  EXPECT_NE(last.find(R"("total":1073741824,"current":"","error":"Cancelled","undo":null)"), std::string::npos) << last;
  EXPECT_FALSE(present(dir / "dst/huge.bin"));
}

// A cancel that comes once the work is done does not make it "cancelled":
// the final state, the message and the undo entry follow what was done.
TEST_F(JobWorkerTest, ACancelAfterTheLastItemLeavesTheJobDone) {
  write_file(dir / "one.txt", "1");
  write_file(dir / "two.txt", "2");
  testing::make_dir(dir / "dst");
  struct Case {
    std::vector<std::string> sources;
    const char* state;
    const char* error;
    bool second_copied;
  };
  const Case cases[] = {
      // The only file is copied when its progress is reported: nothing is left to stop.
      {{dir / "one.txt"}, "done", "null", false},
      // With a second file to go, the cancel stops the job before it.
      {{dir / "one.txt", dir / "two.txt"}, "cancelled", "\"Cancelled\"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sources.size());
    // Each case starts with an empty dst, so a copy left by the case before it cannot cause a
    // conflict.
    std::filesystem::remove_all(dir / "dst");
    testing::make_dir(dir / "dst");
    Backend b({});
    Events events(b);
    std::atomic<uint64_t> id{0};
    // Cancelled from the progress report of the first file, which is sent
    // once that file is in place (the worker starts once the id is known).
    events.on_event([&](const std::string& e) {
      // This event is the progress report that names the first file, sent once that file is in
      // place.
      if (e.find(q(dir / "one.txt")) != std::string::npos) b.state().cancel(id.load());
    });
    std::string sources;
    for (const auto& s : c.sources) sources += (sources.empty() ? "" : ",") + q(s);
    id = queue(b, R"({"kind":"copy","sources":[)" + sources + R"(],"dest":)" + q(dir / "dst") + "}");
    // Started only after the id is stored, so the hook never cancels with id 0.
    b.start();
    auto last = events.of(id).back();
    EXPECT_NE(last.find(std::string(R"("state":")") + c.state + R"(",)"), std::string::npos) << last;
    // An undo entry is expected in both cases, because one.txt was copied even when the job ended
    // "cancelled".
    EXPECT_NE(last.find(std::string(R"("error":)") + c.error + R"(,"undo":{)"), std::string::npos) << last;
    EXPECT_EQ(read_all(dir / "dst/one.txt"), "1");
    EXPECT_EQ(present(dir / "dst/two.txt"), c.second_copied);
  }
}

TEST_F(JobWorkerTest, ConflictsAndNewItemCommands) {
  write_file(dir / "dst/a.txt", "");
  Backend b({});
  // Only names already in dst count: a.txt is there and b is not. The source x/a.txt itself need
  // not exist.
  EXPECT_EQ(call(b, "conflicts", R"({"sources":[)" + q(dir / "x/a.txt") + R"(,"/y/b"],"dest":)" + q(dir / "dst") + "}").value,
            R"(["a.txt"])");
  Reply made = call(b, "new_item", R"({"parent":)" + q(dir.path()) + R"(,"name":"  Reports","folder":true})");
  // The leading spaces are trimmed from the name, and this fresh backend gives the first undo id,
  // 1.
  EXPECT_EQ(made.value, R"({"id":1,"label":"New folder Reports"})");
  Reply refused = call(b, "new_item", R"({"parent":)" + q(dir.path()) + R"(,"name":"","folder":false})");
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.value, "The name can't be empty.");
  EXPECT_EQ(call(b, "undo", R"({"id":1})").value, R"("Removed Reports")");
  // With the only entry undone, nothing is left to undo.
  EXPECT_EQ(call(b, "undo", "{}").value, "Nothing to undo.");
}

}  // namespace
}  // namespace tessel
