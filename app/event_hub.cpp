/*
 * Fans each event out to every subscribed listener: subscribe answers a token for unsubscribe, and
 * emit copies the listener pointers under the mutex and then calls them unlocked.
 */
#include "app/event_hub.h"

#include <algorithm>

namespace tessel {

uint64_t EventHub::subscribe(Listener listener) {
  std::lock_guard lock(mutex_);
  uint64_t token = next_token_++;
  // The shared_ptr keeps a listener alive through an emit already in progress, even if it is
  // unsubscribed meanwhile; such a listener may still receive that event.
  slots_.push_back({token, std::make_shared<Listener>(std::move(listener))});
  return token;
}

void EventHub::unsubscribe(uint64_t token) {
  std::lock_guard lock(mutex_);
  std::erase_if(slots_, [&](const Slot& s) { return s.token == token; });
}

void EventHub::emit(std::string_view channel, const std::string& payload) {
  // Listeners run outside the lock, so one may subscribe or unsubscribe.
  std::vector<std::shared_ptr<Listener>> listeners;
  {
    std::lock_guard lock(mutex_);
    listeners.reserve(slots_.size());
    for (const auto& s : slots_) listeners.push_back(s.listener);
  }
  for (const auto& l : listeners) (*l)(channel, payload);
}

}  // namespace tessel
