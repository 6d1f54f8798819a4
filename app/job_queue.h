// The job queue: jobs waiting in the user's order, the ones running, and
// the rule that says which waiting job may start. A job may start when no
// running job shares a drive with it (or, with "Run jobs on different
// drives at the same time" off, when nothing runs), and no job before it in
// the queue shares one either, so jobs on one drive keep their order. A
// paused job keeps its drives: the next job starts in its place only when
// the user asked for it to run next. Jobs a killed process left are listed
// as interrupted and never start until the user resumes them.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/ops/job_spec.h"
#include "core/ops/state_records.h"

namespace tessel {

using PauseFlag = std::shared_ptr<std::atomic<bool>>;

struct WaitingJob {
  uint64_t id = 0;
  JobSpec spec;
  std::vector<uint64_t> drives;  // empty: not known, shares a drive with every job
  bool interrupted = false;
  bool run_next = false;
  std::shared_ptr<OwnRecord> record;  // kept until the job ends
};

struct RunningJob {
  uint64_t id = 0;
  std::vector<uint64_t> drives;
  PauseFlag paused;
};

// What the page is told of a job that waits: "waiting" or "interrupted".
struct QueuedJob {
  uint64_t id = 0;
  std::string label;
  std::string state;
  std::optional<std::string> dest;
  bool verify = false;
};

enum class QueueMove { Up, Down, First };

// The index of the first waiting job that may start now, or nothing.
std::optional<size_t> startable(const std::vector<WaitingJob>& waiting, const std::vector<RunningJob>& running,
                                bool different_drives);

class JobQueue {
 public:
  using Changed = std::function<void(const std::vector<QueuedJob>&)>;

  // Called after every change of the waiting list, in order, with no lock of the queue held.
  void on_change(Changed changed);

  // False once closed.
  bool push(WaitingJob job);
  // Moves a waiting job; First also lets it start in the place of a paused
  // job. False for an id that does not wait.
  bool move(uint64_t id, QueueMove where);
  // Takes a waiting or interrupted job out.
  std::optional<WaitingJob> remove(uint64_t id);
  // Lets an interrupted job wait like the others; false for another id.
  bool resume_interrupted(uint64_t id);
  std::vector<QueuedJob> list();
  void set_different_drives(bool on);

  // The job worker's side. next() blocks until a job may start and answers
  // it with its pause flag, now counted as running; nothing once closed.
  std::optional<std::pair<WaitingJob, PauseFlag>> next();
  void finished(uint64_t id);
  // Sets or clears a running job's pause flag; false for another id.
  bool pause(uint64_t id, bool paused);
  // Stops next(); the jobs still waiting are dropped (their records go).
  void close();

 private:
  void changed(std::unique_lock<std::mutex>& lock);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<WaitingJob> waiting_;
  std::vector<RunningJob> running_;
  bool different_drives_ = true;
  bool closed_ = false;
  Changed on_change_;
  std::mutex emit_;  // keeps the change reports in order
};

}  // namespace tessel
