// The measuring pass of a permanent delete: the bytes below each source
// (what removing it adds to the job's progress), and the mount points below
// them. A delete never reaches into another mounted drive: one found while
// measuring fails the job before anything is removed.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessel {

struct DeleteMeasure {
  std::vector<uint64_t> weights;  // the bytes below each source, in order
  uint64_t total = 0;
  // "Can't delete {path}: {mount} is a mounted drive inside it." for the
  // first source that holds a mount point (another file system, or a
  // folder mounted there); nullopt when there is none.
  std::optional<std::string> refusal;
};

// Walks each source without following links. Stops early, with what it
// has, when `cancel` is set or a mount point is found.
DeleteMeasure measure_delete(const std::vector<std::string>& sources, const std::atomic<bool>& cancel);

}  // namespace tessel
