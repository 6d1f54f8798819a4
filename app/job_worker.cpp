#include "app/job_worker.h"

#include <exception>

#include "core/ops/job_runner.h"

namespace tessel {

namespace {
// Ids start at 1, so id 0 never names a job: it wakes the worker to stop.
constexpr uint64_t kStopId = 0;
}  // namespace

JobWorker::JobWorker(AppState& state, EventHub& events, JobChannel::Receiver receiver)
    : state_(state), events_(events), receiver_(std::move(receiver)), thread_([this] { loop(); }) {}

JobWorker::~JobWorker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    if (current_) current_->store(true);
  }
  state_.job_sender.with([](auto& sender) { sender.send({kStopId, JobSpec{}}); });
  thread_.join();
}

void JobWorker::loop() {
  for (;;) {
    auto [id, spec] = receiver_.receive();
    {
      std::lock_guard lock(mutex_);
      if (stopping_ || id == kStopId) return;
    }
    try {
      run_one(id, spec);
    } catch (const std::exception& e) {
      // A job must never take the process down; it ends with the message.
      state_.unregister_cancel(id);
      events_.emit("job", to_json(JobEvent{id, job_label(spec), "error", 0, 0, "", std::string(e.what()), std::nullopt,
                                           spec.dest}));
    }
  }
}

void JobWorker::run_one(uint64_t id, const JobSpec& spec) {
  auto emit = [&](const JobEvent& e) { events_.emit("job", to_json(e)); };
  emit(JobEvent{id, spec.label, "queued", 0, 0, "", std::nullopt, std::nullopt, std::nullopt});

  CancelFlag flag = state_.cancel_flags.with([&](auto& map) -> CancelFlag {
    auto it = map.find(id);
    return it == map.end() ? nullptr : it->second;
  });
  if (!flag) flag = std::make_shared<std::atomic<bool>>(false);
  {
    std::lock_guard lock(mutex_);
    current_ = flag;
    if (stopping_) flag->store(true);
  }

  const std::string label = job_label(spec);
  emit(JobEvent{id, label, "running", 0, 0, "Measuring…", std::nullopt, std::nullopt, std::nullopt});
  JobMeasure measure = measure_job(spec, *flag);

  JobProgress progress(
      [&](uint64_t done, uint64_t total, const std::string& current) {
        emit(JobEvent{id, label, "running", done, total, current, std::nullopt, std::nullopt, spec.dest});
      },
      measure.total, flag);
  JobOutcome outcome = run_job(spec, measure, progress);

  state_.unregister_cancel(id);
  {
    std::lock_guard lock(mutex_);
    current_ = nullptr;
  }

  // The final state says what the operation did, not whether a cancel was
  // asked for: a cancel that came after the work was done leaves it "done".
  auto state_of = [](const std::optional<std::string>& error) {
    return !error ? "done" : *error == kCancelled ? "cancelled" : "error";
  };
  JobEvent last{id, label, "error", 0, 0, "", std::nullopt, std::nullopt, spec.dest};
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
  emit(last);
}

}  // namespace tessel
