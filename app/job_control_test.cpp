// The user's control of the queue, end to end through the commands on real
// files: pausing in the middle of a big file, reordering, cancelling what
// waits, jobs on two drives at once, and verified copies.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <chrono>
#include <filesystem>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "app/backend.h"
#include "app/json.h"
#include "platform/file_ops.h"
#include "test_support/ops_fixtures.h"

namespace tessel {
namespace {

using testing::present;
using testing::read_all;
using testing::TempDir;
using testing::write_file;

Reply call(Backend& b, const std::string& name, const std::string& args) {
  std::promise<Reply> p;
  auto f = p.get_future();
  b.invoke(name, args, [&p](Reply r) { p.set_value(std::move(r)); });
  return f.get();
}

std::string q(const std::string& s) { return json_string(s); }

struct Event {
  uint64_t id = 0;
  std::string state, phase;
  uint64_t done = 0;
  std::string error;
};

// The "job" events of a backend, parsed, in order; a hook sees each on the
// job's own thread, before the job goes on.
class Events {
 public:
  explicit Events(Backend& b) : b_(b) {
    token_ = b.events().subscribe([this](std::string_view ch, const std::string& payload) {
      if (ch != "job") return;
      rapidjson::Document d;
      d.Parse(payload.c_str());
      Event e{d["id"].GetUint64(), d["state"].GetString(), d.HasMember("phase") ? d["phase"].GetString() : "",
              d["done"].GetUint64(), d["error"].IsString() ? d["error"].GetString() : ""};
      std::function<void(const Event&)> hook;
      {
        std::lock_guard lock(m_);
        all_.push_back(e);
        hook = hook_;
      }
      if (hook) hook(e);
      cv_.notify_all();
    });
  }
  ~Events() { b_.events().unsubscribe(token_); }

  void hook(std::function<void(const Event&)> f) {
    std::lock_guard lock(m_);
    hook_ = std::move(f);
  }
  // Waits until an event of `id` satisfies `pred`; false after 60 s.
  bool wait(uint64_t id, const std::function<bool(const Event&)>& pred) {
    std::unique_lock lock(m_);
    return cv_.wait_for(lock, std::chrono::seconds(60), [&] {
      for (const auto& e : all_) {
        if (e.id == id && pred(e)) return true;
      }
      return false;
    });
  }
  bool ended(uint64_t id) {
    return wait(id, [](const Event& e) { return e.state == "done" || e.state == "error" || e.state == "cancelled"; });
  }
  std::vector<Event> all() {
    std::lock_guard lock(m_);
    return all_;
  }
  // Where the first event of `id` in `state` is in the order of all events.
  size_t position(uint64_t id, const std::string& state) {
    auto events = all();
    for (size_t i = 0; i < events.size(); ++i) {
      if (events[i].id == id && events[i].state == state) return i;
    }
    return SIZE_MAX;
  }

 private:
  Backend& b_;
  uint64_t token_ = 0;
  std::mutex m_;
  std::condition_variable cv_;
  std::vector<Event> all_;
  std::function<void(const Event&)> hook_;
};

uint64_t queue(Backend& b, const std::string& spec) {
  Reply r = call(b, "queue_job", R"({"spec":)" + spec + "}");
  EXPECT_TRUE(r.ok) << r.value;
  return r.ok ? std::stoull(r.value) : 0;
}

std::string copy_spec(const std::string& from, const std::string& to, bool verify = false) {
  return R"({"kind":"copy","sources":[)" + q(from) + R"(],"dest":)" + q(to) + (verify ? R"(,"verify":true)" : "") +
         "}";
}

std::string id_arg(uint64_t id) { return R"({"id":)" + std::to_string(id) + "}"; }

// A file whose every MiB differs, so a block written twice or left out shows.
void write_blocks(const std::string& path, int mib) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary);
  std::string block(1 << 20, '\0');
  for (int m = 0; m < mib; ++m) {
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 31 + m * 7) & 0xff);
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
}

class JobControl : public ::testing::Test {
 protected:
  testing::PrivateHome home;
  TempDir dir;
};

// Paused after its first block, a big copy moves no further until resumed,
// then finishes byte for byte as an uninterrupted copy.
TEST_F(JobControl, PauseInTheMiddleOfABigFileAndResume) {
  write_blocks(dir / "big.bin", 64);
  testing::make_dir(dir / "dst");
  Backend b({});
  b.start();
  Events events(b);
  std::atomic<uint64_t> id{0};
  events.hook([&](const Event& e) {
    // The first report may come before queue_job has answered.
    if ((id == 0 || e.id == id) && e.state == "running" && e.done > 0 && e.phase.empty()) {
      b.state().jobs.pause(e.id, true);
      events.hook(nullptr);
    }
  });
  id = queue(b, copy_spec(dir / "big.bin", dir / "dst"));
  ASSERT_TRUE(events.wait(id, [](const Event& e) { return e.phase == "paused"; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  auto so_far = events.all();
  ASSERT_EQ(so_far.back().phase, "paused");
  EXPECT_LT(so_far.back().done, 64u << 20);
  EXPECT_FALSE(present(dir / "dst/big.bin"));

  ASSERT_TRUE(call(b, "resume_job", id_arg(id)).ok);
  ASSERT_TRUE(events.ended(id));
  EXPECT_EQ(events.all().back().state, "done");
  EXPECT_TRUE(read_all(dir / "dst/big.bin") == read_all(dir / "big.bin"));
}

// Behind a paused job the queue keeps its order as the user sets it; "Run
// next" starts a job in the paused one's place; cancelling a waiting job
// ends it at once; an unknown id changes nothing.
TEST_F(JobControl, ReorderRunNextAndCancelWhileWaiting) {
  write_blocks(dir / "big.bin", 32);
  for (auto n : {"b", "c", "d", "e"}) write_file(dir / n, n);
  testing::make_dir(dir / "dst");
  Backend b({});
  b.start();
  Events events(b);
  std::atomic<uint64_t> first{0};
  events.hook([&](const Event& e) {
    // The first report may come before queue_job has answered.
      if ((first == 0 || e.id == first) && e.state == "running" && e.done > 0) {
      b.state().jobs.pause(e.id, true);
      events.hook(nullptr);
    }
  });
  first = queue(b, copy_spec(dir / "big.bin", dir / "dst"));
  ASSERT_TRUE(events.wait(first, [](const Event& e) { return e.phase == "paused"; }));
  uint64_t jb = queue(b, copy_spec(dir / "b", dir / "dst"));
  uint64_t jc = queue(b, copy_spec(dir / "c", dir / "dst"));
  uint64_t jd = queue(b, copy_spec(dir / "d", dir / "dst"));
  uint64_t je = queue(b, copy_spec(dir / "e", dir / "dst"));

  auto order = [&] {
    rapidjson::Document d;
    d.Parse(call(b, "job_queue", "{}").value.c_str());
    std::vector<uint64_t> ids;
    for (const auto& j : d.GetArray()) ids.push_back(j["id"].GetUint64());
    return ids;
  };
  auto move = [&](uint64_t id, const char* to) {
    return call(b, "move_job", R"({"id":)" + std::to_string(id) + R"(,"to":")" + to + R"("})");
  };
  ASSERT_TRUE(move(jd, "up").ok);
  ASSERT_TRUE(move(jb, "down").ok);
  EXPECT_EQ(order(), (std::vector<uint64_t>{jd, jb, jc, je}));
  EXPECT_FALSE(move(jb, "sideways").ok);
  EXPECT_TRUE(move(999999, "up").ok);

  // Cancelled while waiting: over at once, though the paused job still holds the drive.
  ASSERT_TRUE(call(b, "cancel_job", id_arg(jc)).ok);
  ASSERT_TRUE(events.ended(jc));
  EXPECT_EQ(events.all().back().state, "cancelled");
  EXPECT_EQ(order(), (std::vector<uint64_t>{jd, jb, je}));

  // Nothing starts in the paused job's place until the user asks.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(events.position(jd, "queued"), SIZE_MAX);
  ASSERT_TRUE(move(je, "first").ok);
  ASSERT_TRUE(events.ended(je));
  EXPECT_TRUE(present(dir / "dst/e"));
  EXPECT_EQ(events.position(jd, "queued"), SIZE_MAX);

  ASSERT_TRUE(call(b, "resume_job", id_arg(first)).ok);
  ASSERT_TRUE(events.ended(jb));
  EXPECT_LT(events.position(jd, "queued"), events.position(jb, "queued"));
  EXPECT_LT(events.position(first, "done"), events.position(jd, "queued"));
  EXPECT_FALSE(present(dir / "dst/c"));
  EXPECT_TRUE(read_all(dir / "dst/big.bin") == read_all(dir / "big.bin"));
}

// A job whose drives the paused one doesn't touch runs beside it; with the
// setting off it waits. The second drive is a tmpfs mounted for the test.
TEST_F(JobControl, JobsOnDifferentDrivesRunAtTheSameTime) {
  auto vol = testing::ExtraVolume::tmpfs("64m");
  if (!vol.ok()) GTEST_SKIP() << "cannot mount a tmpfs here";
  write_blocks(dir / "big.bin", 32);
  testing::make_dir(dir / "dst");
  testing::make_dir(vol.path() + "/dst");
  write_file(vol.path() + "/small", "s");
  for (bool different : {true, false}) {
    SCOPED_TRACE(different);
    Backend b({});
    b.start();
    Events events(b);
    ASSERT_TRUE(call(b, "job_settings", std::string(R"({"different_drives":)") + (different ? "true" : "false") + "}").ok);
    std::atomic<uint64_t> first{0};
    events.hook([&](const Event& e) {
      // The first report may come before queue_job has answered.
      if ((first == 0 || e.id == first) && e.state == "running" && e.done > 0) {
        b.state().jobs.pause(e.id, true);
        events.hook(nullptr);
      }
    });
    first = queue(b, copy_spec(dir / "big.bin", dir / "dst"));
    ASSERT_TRUE(events.wait(first, [](const Event& e) { return e.phase == "paused"; }));
    uint64_t other = queue(b, copy_spec(vol.path() + "/small", vol.path() + "/dst"));
    if (different) {
      ASSERT_TRUE(events.ended(other));
      EXPECT_LT(events.position(other, "done"), events.position(first, "done"));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      EXPECT_EQ(events.position(other, "queued"), SIZE_MAX);
    }
    ASSERT_TRUE(call(b, "resume_job", id_arg(first)).ok);
    ASSERT_TRUE(events.ended(first));
    ASSERT_TRUE(events.ended(other));
    EXPECT_LT(events.position(first, "queued"), events.position(other, "queued"));
  }
  EXPECT_EQ(read_all(vol.path() + "/dst/small"), "s");
  EXPECT_EQ(read_all(vol.path() + "/dst/small (2)"), "s");
}

// A verified copy reads every file back and shows the pass; a copy that
// reads back changed fails, names the file, keeps the source and leaves no
// copy under the name.
TEST_F(JobControl, VerifiedCopiesCatchACorruptedCopy) {
  write_blocks(dir / "src/big.bin", 12);
  write_file(dir / "src/small.txt", "small");
  testing::make_dir(dir / "dst");
  Backend b({});
  b.start();
  Events events(b);
  uint64_t good = queue(b, copy_spec(dir / "src", dir / "dst", true));
  ASSERT_TRUE(events.ended(good));
  EXPECT_EQ(events.all().back().state, "done");
  EXPECT_EQ(events.all().back().done, 2 * ((12u << 20) + 5));
  EXPECT_TRUE(read_all(dir / "dst/src/big.bin") == read_all(dir / "src/big.bin"));

  for (const char* name : {"big.bin", "small.txt"}) {
    SCOPED_TRACE(name);
    testing::make_dir(dir / "bad");
    platform::FileCopier::corrupt_read_backs_for_tests(true);
    uint64_t bad = queue(b, copy_spec(dir / (std::string("src/") + name), dir / "bad", true));
    ASSERT_TRUE(events.ended(bad));
    platform::FileCopier::corrupt_read_backs_for_tests(false);
    auto all = events.all();
    EXPECT_EQ(all.back().state, "error");
    EXPECT_EQ(all.back().error, "The copy of " + (dir / (std::string("src/") + name)) +
                                    " didn't read back the same as the original, so it was removed; the original is "
                                    "as it was.");
    EXPECT_FALSE(present(dir / (std::string("bad/") + name)));
    EXPECT_TRUE(present(dir / (std::string("src/") + name)));
    std::filesystem::remove_all(dir / "bad");
  }
}

// The real `tessel rpc` killed with one job running (paused half-way
// through a folder) and three waiting: the next start lists all four as
// interrupted; resumed, they leave what an uninterrupted run would, and a
// file the killed run had finished is not copied again.
TEST_F(JobControl, TheQueueSurvivesAKill) {
  constexpr int kFiles = 120;
  for (int i = 0; i < kFiles; ++i) write_blocks(dir / ("tree/f" + std::to_string(i)), 1);
  for (auto n : {"b", "m", "d"}) write_file(dir / n, n);
  testing::make_dir(dir / "one");
  testing::make_dir(dir / "two");
  auto wait_for = [](testing::RpcChild& rpc, const std::string& text) -> std::optional<std::string> {
    while (auto line = rpc.line()) {
      if (line->find(text) != std::string::npos) return line;
    }
    return std::nullopt;
  };
  std::string kept;  // a file the killed run had finished
  ino_t kept_inode = 0;
  {
    testing::RpcChild rpc;
    ASSERT_TRUE(rpc.ok());
    rpc.send(R"({"id":1,"cmd":"queue_job","args":{"spec":)" + copy_spec(dir / "tree", dir / "one") + "}}");
    // The first report comes once the first file is copied.
    ASSERT_TRUE(wait_for(rpc, R"("done":1048576,)"));
    rpc.send(R"({"id":2,"cmd":"pause_job","args":{"id":1}})");
    ASSERT_TRUE(wait_for(rpc, R"("phase":"paused")"));
    rpc.send(R"({"id":3,"cmd":"queue_job","args":{"spec":)" + copy_spec(dir / "b", dir / "two") + "}}");
    rpc.send(R"({"id":4,"cmd":"queue_job","args":{"spec":{"kind":"move","sources":[)" + q(dir / "m") +
             R"(],"dest":)" + q(dir / "two") + "}}}");
    rpc.send(R"({"id":5,"cmd":"queue_job","args":{"spec":)" + copy_spec(dir / "d", dir / "two") + "}}");
    ASSERT_TRUE(wait_for(rpc, R"({"id":5,"ok")"));
    rpc.kill9();
  }
  ASSERT_TRUE(present(dir / "one/tree")) << "the kill came before the copy began";
  for (const auto& e : std::filesystem::directory_iterator(dir / "one/tree")) kept = e.path().filename();
  if (kept.empty()) {
    // Paused before its first file: what a run killed after it leaves.
    kept = "f0";
    ASSERT_EQ(std::system(("cp -p '" + (dir / "tree/f0") + "' '" + (dir / "one/tree/f0") + "'").c_str()), 0);
  }
  struct stat before;
  ASSERT_EQ(stat((dir / ("one/tree/" + kept)).c_str(), &before), 0);
  kept_inode = before.st_ino;

  testing::RpcChild rpc;
  ASSERT_TRUE(rpc.ok());
  rpc.send(R"({"id":1,"cmd":"job_queue","args":{}})");
  auto listed = wait_for(rpc, R"({"id":1,)");
  ASSERT_TRUE(listed);
  rapidjson::Document d;
  d.Parse(listed->c_str());
  ASSERT_TRUE(d.HasMember("ok")) << *listed;
  const auto& jobs = d["ok"].GetArray();
  ASSERT_EQ(jobs.Size(), 4u) << *listed;
  std::vector<uint64_t> ids;
  for (const auto& j : jobs) {
    EXPECT_STREQ(j["state"].GetString(), "interrupted");
    ids.push_back(j["id"].GetUint64());
  }
  EXPECT_STREQ(jobs[0]["label"].GetString(), "Copy");
  EXPECT_STREQ(jobs[2]["label"].GetString(), "Move");
  for (uint64_t id : ids) rpc.send(R"({"id":9,"cmd":"resume_job","args":)" + id_arg(id) + "}");
  size_t ended = 0;
  while (ended < 4) {
    auto line = rpc.line();
    ASSERT_TRUE(line) << "the resumed jobs did not end";
    if (line->find(R"("state":"done")") != std::string::npos) ++ended;
    ASSERT_EQ(line->find(R"("state":"error")"), std::string::npos) << *line;
  }
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = "f" + std::to_string(i);
    EXPECT_TRUE(read_all(dir / ("one/tree/" + name)) == read_all(dir / ("tree/" + name))) << name;
  }
  struct stat st;
  ASSERT_EQ(stat((dir / ("one/tree/" + kept)).c_str(), &st), 0);
  EXPECT_EQ(st.st_ino, kept_inode);
  EXPECT_FALSE(present(dir / "one/tree (2)"));
  EXPECT_EQ(read_all(dir / "two/b"), "b");
  EXPECT_EQ(read_all(dir / "two/m"), "m");
  EXPECT_FALSE(present(dir / "m"));
  EXPECT_EQ(read_all(dir / "two/d"), "d");

  // Nothing is left to take up at the start after this one.
  rpc.send(R"({"id":2,"cmd":"job_queue","args":{}})");
  auto after = wait_for(rpc, R"({"id":2,)");
  ASSERT_TRUE(after);
  EXPECT_EQ(*after, R"({"id":2,"ok":[]})");
}

}  // namespace
}  // namespace tessel
