// The job worker: one thread that takes queued jobs in order and runs them
// one at a time, the only sender of "job" events. Started by
// Backend::start(); stopped when the backend goes away, the way the process
// ending stops it: jobs still queued are dropped and the running job is
// cancelled at its next check point (a half-copied big file is removed).
#pragma once

#include <memory>
#include <mutex>
#include <thread>

#include "app/app_state.h"
#include "app/event_hub.h"
#include "app/records.h"
#include "core/ops/job_event.h"
#include "core/ops/undo_entry.h"

namespace tessel {

class JobWorker {
 public:
  JobWorker(AppState& state, EventHub& events, JobChannel::Receiver receiver);
  ~JobWorker();
  JobWorker(const JobWorker&) = delete;
  JobWorker& operator=(const JobWorker&) = delete;

 private:
  void loop();
  void run_one(uint64_t id, const JobSpec& spec);

  AppState& state_;
  EventHub& events_;
  JobChannel::Receiver receiver_;
  std::mutex mutex_;      // guards the two fields below, for stopping only
  bool stopping_ = false;
  CancelFlag current_;    // the running job's flag
  std::thread thread_;
};

}  // namespace tessel
