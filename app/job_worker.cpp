#include "app/job_worker.h"

#include <exception>
#include <unordered_set>

#include "core/ops/job_drives.h"
#include "core/ops/job_record.h"
#include "core/ops/job_runner.h"

namespace tessel {

namespace {

// Appends each target a copy or move chose for one of the job's own
// sources to its record (targets chosen inside a merge are not needed).
// Not waiting for the disk: a copy of thousands of selected files must not
// pay a flush for each, and what a killed process wrote is still read.
class RecordedTargets final : public TargetNotes {
 public:
  RecordedTargets(const JobSpec& spec, OwnRecord* record)
      : sources_(spec.sources.begin(), spec.sources.end()), record_(record) {}
  void chose(const std::string& source, const std::string& target) override {
    if (record_ != nullptr && sources_.count(source) != 0) record_->note(target_note_text(source, target));
  }

 private:
  std::unordered_set<std::string> sources_;
  OwnRecord* record_;
};

// Whether the job copies bytes that a verify pass reads again: a copy, or
// a move that leaves its drive.
bool verifies(const WaitingJob& job) {
  if (!job.spec.verify) return false;
  if (job.spec.kind == JobKind::Copy || job.spec.kind == JobKind::Sync) return true;
  return job.spec.kind == JobKind::Move && job.drives.size() != 1;
}

}  // namespace

void emit_cancelled_before_start(EventHub& events, uint64_t id, const JobSpec& spec) {
  events.emit("job", to_json(JobEvent{id, spec.label, "queued", 0, 0, "", std::nullopt, std::nullopt, std::nullopt, ""}));
  JobEvent last{id, job_label(spec), "cancelled", 0, 0, "", std::string(kCancelled), std::nullopt, spec.dest, ""};
  events.emit("job", to_json(last));
}

JobWorker::JobWorker(AppState& state, EventHub& events) : state_(state), events_(events) {
  state_.jobs.on_change([this](const std::vector<QueuedJob>& jobs) { events_.emit("job_queue", to_json(jobs)); });
  for (auto& found : interrupted_jobs()) {
    WaitingJob job;
    job.id = state_.draw_id();
    job.spec = std::move(found.spec);
    job.drives = job_drives(job.spec);
    job.interrupted = true;
    job.record = std::move(found.record);
    state_.jobs.push(std::move(job));
  }
  thread_ = std::thread([this] { loop(); });
}

JobWorker::~JobWorker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    for (auto& [id, flag] : running_) flag->store(true);
  }
  state_.jobs.close();
  thread_.join();
  for (auto& r : runners_) r.thread.join();
}

void JobWorker::reap() {
  for (auto it = runners_.begin(); it != runners_.end();) {
    if (it->ended.load()) {
      it->thread.join();
      it = runners_.erase(it);
    } else {
      ++it;
    }
  }
}

void JobWorker::loop() {
  while (auto next = state_.jobs.next()) {
    reap();
    Runner& runner = runners_.emplace_back();
    runner.thread = std::thread([this, &runner, job = std::move(next->first), paused = std::move(next->second)]() mutable {
      const uint64_t id = job.id;
      const JobSpec spec = job.spec;
      try {
        run_one(std::move(job), std::move(paused));
      } catch (const std::exception& e) {
        // A job must never take the process down; it ends with the message.
        state_.unregister_cancel(id);
        {
          std::lock_guard lock(mutex_);
          running_.erase(id);
        }
        state_.jobs.finished(id);
        events_.emit("job", to_json(JobEvent{id, job_label(spec), "error", 0, 0, "", std::string(e.what()),
                                             std::nullopt, spec.dest, ""}));
      }
      runner.ended.store(true);
    });
  }
}

void JobWorker::run_one(WaitingJob job, PauseFlag paused) {
  const uint64_t id = job.id;
  const JobSpec& spec = job.spec;
  auto emit = [&](const JobEvent& e) { events_.emit("job", to_json(e)); };
  emit(JobEvent{id, spec.label, "queued", 0, 0, "", std::nullopt, std::nullopt, std::nullopt, ""});

  CancelFlag flag = state_.cancel_flags.with([&](auto& map) -> CancelFlag {
    auto it = map.find(id);
    return it == map.end() ? nullptr : it->second;
  });
  if (!flag) flag = std::make_shared<std::atomic<bool>>(false);
  {
    std::lock_guard lock(mutex_);
    running_[id] = flag;
    if (stopping_) flag->store(true);
  }

  const std::string label = job_label(spec);
  emit(JobEvent{id, label, "running", 0, 0, "Measuring…", std::nullopt, std::nullopt, std::nullopt, ""});
  JobMeasure measure = measure_job(spec, *flag);
  const bool verify = verifies(job);
  // The verify pass reads every byte once more.
  if (verify) measure.total *= 2;

  JobProgress* reporter = nullptr;
  JobProgress progress(
      [&](uint64_t done, uint64_t total, const std::string& current) {
        JobEvent e{id, label, "running", done, total, current, std::nullopt, std::nullopt, spec.dest, ""};
        e.phase = reporter->phase();
        emit(e);
      },
      measure.total, flag);
  reporter = &progress;
  progress.set_pause_flag(paused);
  progress.set_verify(verify);
  RecordedTargets notes(spec, job.record.get());
  TargetNotes::set_current(&notes);
  JobOutcome outcome = run_job(spec, measure, progress);
  TargetNotes::set_current(nullptr);

  state_.unregister_cancel(id);
  {
    std::lock_guard lock(mutex_);
    running_.erase(id);
  }

  // The final state says what the operation did, not whether a cancel was
  // asked for: a cancel that came after the work was done leaves it "done".
  auto state_of = [](const std::optional<std::string>& error) {
    return !error ? "done" : *error == kCancelled ? "cancelled" : "error";
  };
  JobEvent last{id, label, "error", 0, 0, "", std::nullopt, std::nullopt, spec.dest, ""};
  if (!outcome) {
    last.error = std::move(outcome).error();
    last.state = state_of(last.error);
  } else {
    JobResult& r = outcome.value();
    if (r.record) last.undo = state_.undo_journal.push(label, std::move(*r.record));
    last.state = state_of(r.error);
    last.error = std::move(r.error);
    last.done = progress.done();
    last.total = progress.total();
  }
  // The record goes once the job has ended; the queue lets the next job
  // take its drives only after its final event.
  job.record.reset();
  emit(last);
  state_.jobs.finished(id);
}

}  // namespace tessel
