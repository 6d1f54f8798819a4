// JobProgress: the progress reporter the job worker hands to an operation.
// The operation calls check_cancel() at its check points and advance() as it
// works; the reporter publishes at most one progress event per 120 ms, the
// first one at once. Used by copy, move, delete, sync and the archive jobs.
// A job the user paused waits inside check_cancel() until it is resumed or
// cancelled, so every check point is also a place where it can pause.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tessel {

class JobProgress {
 public:
  // Publishes one progress event: done, total, the current path as text.
  using Sink = std::function<void(uint64_t done, uint64_t total, const std::string& current)>;

  JobProgress(Sink sink, uint64_t total, std::shared_ptr<std::atomic<bool>> cancel);

  // A reporter that publishes nothing and is never cancelled (undo uses it).
  static JobProgress silent();

  // The text "Cancelled" once the job's cancel flag is set, else nothing.
  // While the pause flag is set it first waits (publishing the phase
  // "paused" once) until the flag is cleared or the job is cancelled.
  std::optional<std::string> check_cancel() const;

  // The job's pause flag; without one the job never pauses.
  void set_pause_flag(std::shared_ptr<std::atomic<bool>> paused) { paused_ = std::move(paused); }
  bool paused() const { return paused_ && paused_->load(std::memory_order_relaxed); }

  // What the job is doing besides its work, for the progress line: "" while
  // it works, "paused", "verifying". The next report carries it.
  void set_phase(std::string_view phase);
  const std::string& phase() const { return phase_; }

  // Whether each copied file is read back from the disk and compared with
  // what was read from its source ("Verify copies").
  void set_verify(bool on) { verify_ = on; }
  bool verify() const { return verify_; }

  // Adds to the total (a verified copy reads each file twice).
  void add_to_total(uint64_t count) { total_ += count; }
  bool cancelled() const { return cancel_->load(std::memory_order_relaxed); }
  // The job's cancel flag itself, for operations that poll it on their own.
  const std::atomic<bool>& cancel_flag() const { return *cancel_; }

  // Adds `count` to done; publishes when 120 ms have passed since the last
  // report. `path` is shown as text (invalid UTF-8 replaced).
  void advance(uint64_t count, std::string_view path);

  uint64_t done() const { return done_; }
  uint64_t total() const { return total_; }

 private:
  Sink sink_;
  uint64_t total_ = 0;
  uint64_t done_ = 0;
  std::shared_ptr<std::atomic<bool>> cancel_;
  std::chrono::steady_clock::time_point last_report_;
  std::shared_ptr<std::atomic<bool>> paused_;
  mutable std::string phase_;
  bool verify_ = false;
  mutable std::string last_path_;
};

inline constexpr std::string_view kCancelled = "Cancelled";

}  // namespace tessel
