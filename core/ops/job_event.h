// JobEvent: the payload of every "job" event, fields in their JSON order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/ops/undo_entry.h"

namespace tessel {

struct JobEvent {
  uint64_t id = 0;
  std::string label;
  std::string state;  // "queued", "running", "done", "error", "cancelled"
  uint64_t done = 0;
  uint64_t total = 0;
  std::string current;  // while running: the path worked on, or "Measuring…"
  std::optional<std::string> error;
  std::optional<UndoRef> undo;
  std::optional<std::string> dest;
  // While running: "" as it works (not written), "paused" while the user
  // holds it, "verifying" while it reads a copy back.
  std::string phase;
};

}  // namespace tessel
