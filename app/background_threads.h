// BackgroundThreads: threads that outlive the command that started them (one
// per search). The backend owns them, so none can outlive the backend: at
// its end each one's stop flag is set and it is joined.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tessel {

class BackgroundThreads {
 public:
  BackgroundThreads() = default;
  BackgroundThreads(const BackgroundThreads&) = delete;
  BackgroundThreads& operator=(const BackgroundThreads&) = delete;
  ~BackgroundThreads() { stop_all(); }

  // Runs `body` on a new thread. `stop` is set when the owner ends first;
  // the body should then finish soon. False when no thread could be
  // started or stop_all() has run (the body then never runs).
  bool spawn(std::shared_ptr<std::atomic<bool>> stop, std::function<void()> body);

  // Sets every stop flag, joins every thread and refuses further spawns.
  void stop_all();

 private:
  struct Task {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> stop;
    std::shared_ptr<std::atomic<bool>> finished;
  };
  void reap_finished();  // called with mutex_ held

  std::mutex mutex_;
  std::vector<Task> tasks_;
  bool closed_ = false;
};

}  // namespace tessel
