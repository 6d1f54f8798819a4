// EventHub: the "job" and "search" channels. Any thread may emit; every
// subscribed front door receives each event, on the emitting thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tessel {

class EventHub {
 public:
  // Called with the channel name and the payload as compact JSON. Must not
  // block for long: it runs on the job worker or a search thread.
  using Listener = std::function<void(std::string_view channel, const std::string& payload)>;

  uint64_t subscribe(Listener listener);
  void unsubscribe(uint64_t token);
  void emit(std::string_view channel, const std::string& payload);

 private:
  struct Slot {
    uint64_t token;
    std::shared_ptr<Listener> listener;
  };
  std::mutex mutex_;
  std::vector<Slot> slots_;
  uint64_t next_token_ = 1;
};

}  // namespace tessel
