/*
 * Drives Backend in-process with handlers added by the tests. Unknown names and bad argument text
 * come back as messages, bodies run on pool threads, and replies arrive in completion order. A
 * throwing body fails only its own call. The file also checks AppState ids and cancel flags,
 * EventHub subscriptions and the JSON written for records.
 */
#include "app/backend.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include "app/records.h"

namespace tessel {
namespace {

// Blocks until the reply callback, run on a pool thread, fulfils the promise. The promise lives on
// this stack, which outlives the wait.
Reply call(Backend& b, const std::string& name, const std::string& args) {
  std::promise<Reply> p;
  auto f = p.get_future();
  b.invoke(name, args, [&p](Reply r) { p.set_value(std::move(r)); });
  return f.get();
}

TEST(Backend, UnknownNameAndBadArgumentsAreMessages) {
  Backend b({});
  b.start();
  Reply unknown = call(b, "no_such_command", "{}");
  EXPECT_FALSE(unknown.ok);
  EXPECT_EQ(unknown.value, "command no_such_command not handled");
  // "[1]" parses as JSON but isn't an object, so it is refused before the stat body runs.
  Reply not_object = call(b, "stat", "[1]");
  EXPECT_FALSE(not_object.ok);
  EXPECT_EQ(not_object.value, "invalid arguments for command stat: expected an object");
  Reply missing = call(b, "stat", "{}");
  EXPECT_EQ(missing.value, "invalid arguments for command stat: missing argument path");
}

TEST(Backend, NothingToReturnIsNullAndBodiesRunOffTheCallingThread) {
  Backend b({});
  std::thread::id body_thread;
  // start() is not called here: add and invoke work without the job worker.
  b.add("noop", [&](const Call&) -> CommandResult {
    body_thread = std::this_thread::get_id();
    return std::string("null");
  });
  Reply r = call(b, "noop", "{}");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.value, "null");
  EXPECT_NE(body_thread, std::this_thread::get_id());
}

TEST(Backend, CallsCompleteInAnyOrder) {
  Backend b({});
  std::promise<void> release;
  auto released = release.get_future().share();
  // slow holds a pool thread until release is set, and fast, submitted after it, must still be
  // answered first.
  b.add("slow", [released](const Call&) -> CommandResult {
    released.wait();
    return std::string("\"slow\"");
  });
  b.add("fast", [](const Call&) -> CommandResult { return std::string("\"fast\""); });
  std::mutex m;
  std::vector<std::string> order;
  auto record = [&](Reply r) {
    std::lock_guard lock(m);
    order.push_back(r.value);
  };
  b.invoke("slow", "{}", record);
  std::promise<void> fast_done;
  b.invoke("fast", "{}", [&](Reply r) {
    record(r);
    fast_done.set_value();
  });
  // Releasing slow only after fast has replied fixes the expected order. wait_idle then makes sure
  // slow's reply is recorded before order is read.
  fast_done.get_future().wait();
  release.set_value();
  b.wait_idle();
  EXPECT_EQ(order, (std::vector<std::string>{"\"fast\"", "\"slow\""}));
}

TEST(Backend, A_BodyThatThrowsFailsOnlyItsCall) {
  Backend b({});
  b.add("boom", [](const Call&) -> CommandResult { throw std::runtime_error("it broke"); });
  Reply r = call(b, "boom", "{}");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.value, "it broke");
  // The pool still answers after the throw, so a stat of the root succeeds.
  EXPECT_TRUE(call(b, "stat", R"({"path":"/"})").ok);
}

TEST(AppState, IdsStartAtOneAndCancelFlagsAreShared) {
  Backend b({});
  AppState& s = b.state();
  EXPECT_EQ(s.draw_id(), 1u);
  EXPECT_EQ(s.draw_id(), 2u);
  CancelFlag flag = s.register_cancel(2);
  s.cancel(99);  // unknown ids are ignored
  EXPECT_FALSE(flag->load());
  s.cancel(2);
  EXPECT_TRUE(flag->load());
  s.unregister_cancel(2);
  // Once unregistered, the id is a lookup miss and cancel does nothing.
  s.cancel(2);
}

TEST(EventHub, EveryListenerHearsEveryEventUntilItLeaves) {
  EventHub hub;
  std::vector<std::string> a, b;
  uint64_t ta = hub.subscribe([&](std::string_view ch, const std::string& p) { a.push_back(std::string(ch) + p); });
  hub.subscribe([&](std::string_view ch, const std::string& p) { b.push_back(std::string(ch) + p); });
  // The join orders the emit on another thread before the checks, so `a` and `b` need no lock.
  std::thread([&] { hub.emit("job", "{\"id\":1}"); }).join();
  hub.unsubscribe(ta);
  hub.emit("search", "{}");
  EXPECT_EQ(a, (std::vector<std::string>{"job{\"id\":1}"}));
  EXPECT_EQ(b, (std::vector<std::string>{"job{\"id\":1}", "search{}"}));
}

TEST(Json, EntryFieldsInRecordOrder) {
  Entry e;
  e.name = "a\"b";
  e.path = "/x/a\"b";
  e.size = 3;
  // modified is signed, so -1 is written as is. Fields left unset show their defaults in the
  // expected text.
  e.modified = -1;
  EXPECT_EQ(to_json(e),
            R"({"name":"a\"b","path":"/x/a\"b","is_dir":false,"size":3,"modified":-1,"created":0,)"
            R"("hidden":false,"system":false,"readonly":false,"is_link":false,"ext":"","broken_link":false})");
  // An empty optional is written as null, and a pair as a two-item array.
  EXPECT_EQ(to_json(std::optional<std::string>()), "null");
  EXPECT_EQ(to_json(std::vector<std::pair<std::string, uint64_t>>{{"a", 1}}), R"([["a",1]])");
}

}  // namespace
}  // namespace tessel
