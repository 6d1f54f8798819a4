// The job worker: takes jobs from the queue (app/job_queue) as its rule
// lets them start and runs each on a thread of its own, so jobs on
// different drives run at the same time; it is the only sender of "job"
// events besides a cancel of a job that never started, and it reports every
// change of the waiting list on "job_queue". Started by Backend::start(),
// which first lists the jobs a killed process left as interrupted. Stopped
// when the backend goes away, the way the process ending stops it: jobs
// still waiting are dropped and the running ones are cancelled at their
// next check point (a half-copied big file is removed).
#pragma once

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "app/app_state.h"
#include "app/event_hub.h"
#include "app/records.h"
#include "core/ops/job_event.h"
#include "core/ops/undo_entry.h"

namespace tessel {

class JobWorker {
 public:
  JobWorker(AppState& state, EventHub& events);
  ~JobWorker();
  JobWorker(const JobWorker&) = delete;
  JobWorker& operator=(const JobWorker&) = delete;

 private:
  struct Runner {
    std::thread thread;
    std::atomic<bool> ended{false};
  };

  void loop();
  void run_one(WaitingJob job, PauseFlag paused);
  void reap();

  AppState& state_;
  EventHub& events_;
  std::mutex mutex_;  // guards the fields below
  bool stopping_ = false;
  std::unordered_map<uint64_t, CancelFlag> running_;  // the running jobs' flags
  std::list<Runner> runners_;                         // touched by the loop's thread only
  std::thread thread_;
};

// The "job" events of a job cancelled before it started: "queued", then
// "cancelled" with the error "Cancelled".
void emit_cancelled_before_start(EventHub& events, uint64_t id, const JobSpec& spec);

}  // namespace tessel
