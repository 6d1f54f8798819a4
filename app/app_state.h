// AppState: the one state shared by commands, the job worker and searches.
// Each lock guards only its own field and no code holds two at once; ids and
// cancel flags are atomic so any thread can use them without a lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/job_queue.h"
#include "app/locked.h"
#include "core/ops/job_spec.h"
#include "core/ops/undo_journal.h"

namespace tessel {

using CancelFlag = std::shared_ptr<std::atomic<bool>>;

class AppState {
 public:
  AppState() = default;
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  // Takes the next id (1, 2, …); ids are shared by jobs, searches and undo entries.
  uint64_t draw_id() { return next_id.fetch_add(1, std::memory_order_relaxed); }

  // Registers a fresh cancel flag under `id` and returns it.
  CancelFlag register_cancel(uint64_t id);
  // Sets the flag of `id` if it is registered; an unknown id is ignored.
  void cancel(uint64_t id);
  // Removes the flag of `id` (its job or search has ended).
  void unregister_cancel(uint64_t id);

  std::atomic<uint64_t> next_id{1};  // declared first: the journal draws from it
  UndoJournal undo_journal{next_id};  // oldest first, at most 100; its own lock
  Locked<std::unordered_map<uint64_t, CancelFlag>> cancel_flags;
  JobQueue jobs;  // waiting and running jobs; its own lock
};

}  // namespace tessel
