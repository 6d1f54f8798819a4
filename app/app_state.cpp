/*
 * Maps ids to shared cancel flags under the cancel_flags lock. cancel copies the flag out under
 * the lock and sets it only after the lock is released.
 */
#include "app/app_state.h"

namespace tessel {

CancelFlag AppState::register_cancel(uint64_t id) {
  auto flag = std::make_shared<std::atomic<bool>>(false);
  // Registering the same id twice replaces the entry, so the holder of the earlier flag no longer
  // hears cancel for that id.
  cancel_flags.with([&](auto& map) { map[id] = flag; });
  return flag;
}

void AppState::cancel(uint64_t id) {
  CancelFlag flag = cancel_flags.with([&](auto& map) -> CancelFlag {
    auto it = map.find(id);
    return it == map.end() ? nullptr : it->second;
  });
  if (flag) flag->store(true);
}

void AppState::unregister_cancel(uint64_t id) {
  cancel_flags.with([&](auto& map) { map.erase(id); });
}

}  // namespace tessel
