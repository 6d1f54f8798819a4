// Server-sent events: each open /events stream gets every backend event.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace tessel::http {

// The events waiting for one stream. The backend pushes from any thread;
// the stream's own server thread takes them.
class EventQueue {
 public:
  // Appends one event in the text/event-stream framing. A stream whose
  // reader has stopped reading is closed rather than left to grow without
  // bound (the page reconnects).
  void push(std::string_view channel, const std::string& payload);
  // Waits up to `wait_ms` for events; empty text when none came. Returns
  // false once the queue is closed.
  bool take(std::string& out, int wait_ms);
  void close();
  bool overflowed() const { return overflowed_; }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::string pending_;
  bool closed_ = false;
  std::atomic<bool> overflowed_{false};
};

}  // namespace tessel::http
