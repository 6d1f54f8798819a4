#include <rapidjson/document.h>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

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

// The id of an event: every event record (JobEvent, SearchEvent) is
// written by our own writer with "id" as its first key.
std::optional<uint64_t> event_id(std::string_view payload) {
  constexpr std::string_view kHead = "{\"id\":";
  if (payload.substr(0, kHead.size()) != kHead) return std::nullopt;
  uint64_t id = 0;
  size_t i = kHead.size();
  if (i >= payload.size() || payload[i] < '0' || payload[i] > '9') return std::nullopt;
  for (; i < payload.size() && payload[i] >= '0' && payload[i] <= '9'; ++i) id = id * 10 + (payload[i] - '0');
  return id;
}

// True for the last event of a job ("done", "error", "cancelled") or of a
// search (done: true). A search event can carry thousands of entries, so
// its flag is found by text: `,"done":true` can't occur inside a JSON
// string, whose quotes are escaped.
bool is_final(const std::string& channel, const std::string& payload) {
  if (channel != "job") return payload.rfind(",\"done\":true") != std::string::npos;
  rapidjson::Document doc;
  doc.Parse(payload.data(), payload.size());
  if (doc.HasParseError() || !doc.IsObject()) return false;
  auto state = doc.FindMember("state");
  if (state == doc.MemberEnd() || !state->value.IsString()) return false;
  std::string s = state->value.GetString();
  return s == "done" || s == "error" || s == "cancelled";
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
    if (event_id(e.payload) != id) continue;
    out.write("{\"event\":" + json_string(e.channel) + ",\"payload\":" + e.payload + "}");
    if (is_final(e.channel, e.payload)) break;
  }
  backend.events().unsubscribe(token);
  return 0;
}

}  // namespace tessel
