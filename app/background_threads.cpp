/*
 * Runs each spawned body on its own thread and keeps a Task for it. Finished tasks are joined on
 * the next spawn. stop_all closes the set, sets every stop flag, then joins every thread outside
 * the lock.
 */
#include "app/background_threads.h"

#include <system_error>

namespace tessel {

bool BackgroundThreads::spawn(std::shared_ptr<std::atomic<bool>> stop, std::function<void()> body) {
  std::lock_guard lock(mutex_);
  if (closed_) return false;
  reap_finished();
  auto finished = std::make_shared<std::atomic<bool>>(false);
  try {
    std::thread t([body = std::move(body), finished] {
      body();
      // finished is set only after body returns, so reap_finished joins a thread that is already
      // ending. This release pairs with the acquire there.
      finished->store(true, std::memory_order_release);
    });
    tasks_.push_back(Task{std::move(t), std::move(stop), std::move(finished)});
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void BackgroundThreads::reap_finished() {
  // A finished body's thread ends at once, so joining it here never waits long.
  std::erase_if(tasks_, [](Task& t) {
    if (!t.finished->load(std::memory_order_acquire)) return false;
    t.thread.join();
    return true;
  });
}

void BackgroundThreads::stop_all() {
  std::vector<Task> tasks;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    // Tasks are moved out under the lock so the joins run without it. closed_ keeps a later spawn
    // from adding a thread that would never be joined.
    tasks.swap(tasks_);
  }
  for (auto& t : tasks) {
    if (t.stop) t.stop->store(true);
  }
  for (auto& t : tasks) t.thread.join();
}

}  // namespace tessel
