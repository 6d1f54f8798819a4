#include "core/ops/job_progress.h"

#include <thread>

#include "core/text/utf8.h"

namespace tessel {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

JobProgress::JobProgress(Sink sink, uint64_t total, std::shared_ptr<std::atomic<bool>> cancel)
    : sink_(std::move(sink)),
      total_(total),
      cancel_(cancel ? std::move(cancel) : std::make_shared<std::atomic<bool>>(false)),
      // One second back, so that the first report goes out at once.
      last_report_(steady_clock::now() - std::chrono::seconds(1)) {}

JobProgress JobProgress::silent() { return JobProgress(nullptr, 0, nullptr); }

std::optional<std::string> JobProgress::check_cancel() const {
  if (paused() && !cancelled()) {
    // Nothing is held while waiting: no lock, only the job's own open files.
    // A resume is seen within 10 ms, which costs nothing noticeable.
    std::string before = phase_;
    phase_ = "paused";
    if (sink_) sink_(done_, total_, lossy_utf8(last_path_));
    while (paused() && !cancelled()) std::this_thread::sleep_for(milliseconds(10));
    phase_ = std::move(before);
    if (sink_ && !cancelled()) sink_(done_, total_, lossy_utf8(last_path_));
  }
  if (cancelled()) return std::string(kCancelled);
  return std::nullopt;
}

void JobProgress::set_phase(std::string_view phase) {
  if (phase_ != phase) phase_.assign(phase);
}

void JobProgress::advance(uint64_t count, std::string_view path) {
  done_ += count;
  last_path_.assign(path);
  auto now = steady_clock::now();
  if (now - last_report_ < milliseconds(120)) return;
  last_report_ = now;
  if (sink_) sink_(done_, total_, lossy_utf8(last_path_));
}

}  // namespace tessel
