/*
 * Keeps the waiting jobs in the user's order and hands them one at a time to workers through
 * next(), which blocks until startable finds a job that may begin beside the running ones. Every
 * change to the waiting list goes through changed, which wakes next() and reports the new list to
 * the on_change callback, outside the queue's lock but in the order the changes happened. A
 * started job moves to running_ along with a pause flag shared with pause(). Workers call finished
 * to release its drives.
 */
#include "app/job_queue.h"

#include <algorithm>

#include "core/ops/job_spec.h"

namespace tessel {

namespace {

// With the setting off, or when either job lists no drives, any two jobs count as sharing, so they
// run one after another. For example, with the setting on, {1,2} against {3} gives false.
bool share_a_drive(const std::vector<uint64_t>& a, const std::vector<uint64_t>& b, bool different_drives) {
  if (!different_drives || a.empty() || b.empty()) return true;
  for (uint64_t d : a) {
    if (std::find(b.begin(), b.end(), d) != b.end()) return true;
  }
  return false;
}

QueuedJob queued_of(const WaitingJob& job) {
  return QueuedJob{job.id, job_label(job.spec), job.interrupted ? "interrupted" : "waiting", job.spec.dest,
                   job.spec.verify};
}

}  // namespace

// Returns the index of the first job that may start. Interrupted jobs never start and never block
// others. An earlier waiting job on a shared drive blocks a later one, which keeps the user's
// order.
std::optional<size_t> startable(const std::vector<WaitingJob>& waiting, const std::vector<RunningJob>& running,
                                bool different_drives) {
  for (size_t i = 0; i < waiting.size(); ++i) {
    const WaitingJob& job = waiting[i];
    if (job.interrupted) continue;
    bool blocked = false;
    for (const auto& r : running) {
      const bool paused = r.paused && r.paused->load();
      // A paused running job blocks jobs on its drives, except a job marked run_next.
      if (share_a_drive(job.drives, r.drives, different_drives) && !(paused && job.run_next)) blocked = true;
    }
    // A run_next job skips the check against earlier waiting jobs.
    for (size_t j = 0; j < i && !blocked && !job.run_next; ++j) {
      if (!waiting[j].interrupted && share_a_drive(job.drives, waiting[j].drives, different_drives)) blocked = true;
    }
    if (!blocked) return i;
  }
  return std::nullopt;
}

void JobQueue::on_change(Changed changed) {
  std::lock_guard lock(mutex_);
  on_change_ = std::move(changed);
}

// Must be entered with the lock held. If no callback is set it returns with the lock still held;
// otherwise it returns with the lock released.
void JobQueue::changed(std::unique_lock<std::mutex>& lock) {
  wake_.notify_all();
  if (!on_change_) return;
  std::vector<QueuedJob> now;
  for (const auto& job : waiting_) now.push_back(queued_of(job));
  // Copied so that a concurrent on_change cannot swap the callback while it runs.
  Changed report = on_change_;
  // The report goes out without the queue's lock, but in the order of the
  // changes: the emit lock is taken before the queue's is let go.
  std::unique_lock order(emit_);
  lock.unlock();
  report(now);
}

bool JobQueue::push(WaitingJob job) {
  std::unique_lock lock(mutex_);
  if (closed_) return false;
  waiting_.push_back(std::move(job));
  changed(lock);
  return true;
}

bool JobQueue::move(uint64_t id, QueueMove where) {
  std::unique_lock lock(mutex_);
  auto it = std::find_if(waiting_.begin(), waiting_.end(), [&](const WaitingJob& j) { return j.id == id; });
  // Unknown and interrupted jobs cannot be moved. Moving up at the top or down at the bottom
  // changes nothing but still reports and returns true.
  if (it == waiting_.end() || it->interrupted) return false;
  const size_t at = static_cast<size_t>(it - waiting_.begin());
  switch (where) {
    case QueueMove::Up:
      if (at > 0) std::swap(waiting_[at], waiting_[at - 1]);
      break;
    case QueueMove::Down:
      if (at + 1 < waiting_.size()) std::swap(waiting_[at], waiting_[at + 1]);
      break;
    case QueueMove::First: {
      WaitingJob job = std::move(*it);
      // Moving to first also marks the job run_next, which lets startable pass a paused job.
      job.run_next = true;
      waiting_.erase(it);
      waiting_.insert(waiting_.begin(), std::move(job));
      break;
    }
  }
  changed(lock);
  return true;
}

// Only waiting jobs can be removed; a running id gives nullopt. The job is returned so the caller
// can end it.
std::optional<WaitingJob> JobQueue::remove(uint64_t id) {
  std::unique_lock lock(mutex_);
  auto it = std::find_if(waiting_.begin(), waiting_.end(), [&](const WaitingJob& j) { return j.id == id; });
  if (it == waiting_.end()) return std::nullopt;
  WaitingJob job = std::move(*it);
  waiting_.erase(it);
  changed(lock);
  return job;
}

bool JobQueue::resume_interrupted(uint64_t id) {
  std::unique_lock lock(mutex_);
  auto it = std::find_if(waiting_.begin(), waiting_.end(), [&](const WaitingJob& j) { return j.id == id; });
  if (it == waiting_.end() || !it->interrupted) return false;
  // Clearing the flag is what lets startable consider the job.
  it->interrupted = false;
  changed(lock);
  return true;
}

std::vector<QueuedJob> JobQueue::list() {
  std::lock_guard lock(mutex_);
  std::vector<QueuedJob> out;
  for (const auto& job : waiting_) out.push_back(queued_of(job));
  return out;
}

void JobQueue::set_different_drives(bool on) {
  std::lock_guard lock(mutex_);
  different_drives_ = on;
  wake_.notify_all();
}

std::optional<std::pair<WaitingJob, PauseFlag>> JobQueue::next() {
  std::unique_lock lock(mutex_);
  std::optional<size_t> at;
  // Woken by every change; a pause or resume elsewhere also changes what
  // may start, and is polled for.
  while (!closed_ && !(at = startable(waiting_, running_, different_drives_))) {
    // The loop ends when the queue is closed or a job becomes startable.
    wake_.wait_for(lock, std::chrono::milliseconds(100));
  }
  if (closed_) return std::nullopt;
  WaitingJob job = std::move(waiting_[*at]);
  waiting_.erase(waiting_.begin() + static_cast<std::ptrdiff_t>(*at));
  // Shared with the running_ entry, so a pause() call reaches the worker holding the returned
  // flag.
  auto paused = std::make_shared<std::atomic<bool>>(false);
  running_.push_back(RunningJob{job.id, job.drives, paused});
  changed(lock);
  return std::make_pair(std::move(job), std::move(paused));
}

void JobQueue::finished(uint64_t id) {
  std::lock_guard lock(mutex_);
  running_.erase(std::remove_if(running_.begin(), running_.end(), [&](const RunningJob& r) { return r.id == id; }),
                 running_.end());
  // Frees the job's drives, so a blocked job may now start.
  wake_.notify_all();
}

// Only running jobs can be paused; any other id gives false.
bool JobQueue::pause(uint64_t id, bool paused) {
  std::lock_guard lock(mutex_);
  for (auto& r : running_) {
    if (r.id == id) {
      r.paused->store(paused);
      wake_.notify_all();
      return true;
    }
  }
  return false;
}

void JobQueue::close() {
  std::vector<WaitingJob> dropped;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    // The swap empties the queue under the lock, so keep() below runs without it. Every later
    // next() returns nullopt.
    dropped.swap(waiting_);
    wake_.notify_all();
  }
  // An interrupted job nobody decided on is left for the next start.
  for (auto& job : dropped) {
    if (job.interrupted && job.record) job.record->keep();
  }
}

}  // namespace tessel
