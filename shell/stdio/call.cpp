#include <rapidjson/document.h>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/backend.h"
#include "app/json.h"
#include "shell/stdio/line_writer.h"
#include "shell/stdio/stdio_door.h"

namespace tessel {

namespace {

struct Event {
  std::string channel;
  std::string payload;
};

// True for the last event of a job ("done", "error", "cancelled") or of a
// search (done: true).
bool is_final(const std::string& channel, const rapidjson::Document& payload) {
  if (channel == "job") {
    auto state = payload.FindMember("state");
    if (state == payload.MemberEnd() || !state->value.IsString()) return false;
    std::string s = state->value.GetString();
    return s == "done" || s == "error" || s == "cancelled";
  }
  auto done = payload.FindMember("done");
  return done != payload.MemberEnd() && done->value.IsBool() && done->value.GetBool();
}

// Collects events from any thread until the caller takes them.
class EventQueue {
 public:
  void push(Event e) {
    {
      std::lock_guard lock(mutex_);
      events_.push_back(std::move(e));
    }
    ready_.notify_one();
  }
  Event pop() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return !events_.empty(); });
    Event e = std::move(events_.front());
    events_.pop_front();
    return e;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Event> events_;
};

Reply call_and_wait(Backend& backend, const std::string& name, const std::string& args_json) {
  std::mutex mutex;
  std::condition_variable done;
  std::optional<Reply> answer;
  backend.invoke(name, args_json, [&](Reply r) {
    std::lock_guard lock(mutex);
    answer = std::move(r);
    done.notify_one();
  });
  std::unique_lock lock(mutex);
  done.wait(lock, [&] { return answer.has_value(); });
  return std::move(*answer);
}

}  // namespace

int run_call(Backend& backend, const std::string& name, const std::string& args_json) {
  const bool follows_events = name == "queue_job" || name == "search_start";
  // Subscribe before the call, so that no event of the new id is missed.
  // The queue is shared with the listener, which may still be running on an
  // emitting thread when this function returns.
  auto queue = std::make_shared<EventQueue>();
  uint64_t token = 0;
  if (follows_events) {
    token = backend.events().subscribe(
        [queue](std::string_view ch, const std::string& payload) { queue->push({std::string(ch), payload}); });
  }
  Reply reply = call_and_wait(backend, name, args_json);
  LineWriter out(stdout);
  if (!reply.ok) {
    LineWriter(stderr).write(reply.value);
    if (follows_events) backend.events().unsubscribe(token);
    return 1;
  }
  out.write(reply.value);
  if (!follows_events) return 0;

  const uint64_t id = std::stoull(reply.value);
  for (;;) {
    Event e = queue->pop();
    rapidjson::Document payload;
    payload.Parse(e.payload.data(), e.payload.size());
    if (payload.HasParseError() || !payload.IsObject()) continue;
    auto pid = payload.FindMember("id");
    if (pid == payload.MemberEnd() || !pid->value.IsUint64() || pid->value.GetUint64() != id) continue;
    out.write("{\"event\":" + json_string(e.channel) + ",\"payload\":" + e.payload + "}");
    if (is_final(e.channel, payload)) break;
  }
  backend.events().unsubscribe(token);
  return 0;
}

}  // namespace tessel
