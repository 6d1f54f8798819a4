/*
 * Buffers server-sent events for one stream: push appends framed text and wakes the reader, take
 * hands over everything pending at once, close ends it.
 */
#include "shell/http/event_stream.h"

#include <chrono>

namespace tessel::http {

namespace {
constexpr size_t kMaxPending = 64u << 20;
}

void EventQueue::push(std::string_view channel, const std::string& payload) {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    if (pending_.size() > kMaxPending) {
      overflowed_ = true;
      closed_ = true;
    } else {
      pending_.append("event: ").append(channel).append("\ndata: ").append(payload).append("\n\n");
    }
  }
  ready_.notify_one();
}

bool EventQueue::take(std::string& out, int wait_ms) {
  std::unique_lock lock(mutex_);
  ready_.wait_for(lock, std::chrono::milliseconds(wait_ms), [&] { return closed_ || !pending_.empty(); });
  out.swap(pending_);
  pending_.clear();
  // False only when closed and nothing is left, so events pushed before close are still delivered.
  return !closed_ || !out.empty();
}

void EventQueue::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  ready_.notify_all();
}

}  // namespace tessel::http
