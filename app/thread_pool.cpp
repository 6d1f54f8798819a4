/*
 * Worker threads share one mutex-guarded queue: submit appends a task and wakes one worker, run
 * takes tasks from the front and counts the running ones in busy_, and wait_idle sleeps on idle_
 * until the queue is empty and busy_ is zero.
 */
#include "app/thread_pool.h"

#include <algorithm>

namespace tessel {

ThreadPool::ThreadPool(size_t threads) {
  threads_.reserve(threads);
  for (size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  for (auto& t : threads_) t.join();
}

void ThreadPool::submit(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  work_.notify_one();
}

void ThreadPool::wait_idle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [&] { return tasks_.empty() && busy_ == 0; });
}

size_t ThreadPool::default_size() {
  size_t cores = std::max<size_t>(1, std::thread::hardware_concurrency());
  return std::max<size_t>(8, cores * 4);
}

void ThreadPool::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    work_.wait(lock, [&] { return stopping_ || !tasks_.empty(); });
    if (tasks_.empty()) return;  // stopping and drained
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    ++busy_;
    // The lock is released while the task runs, so other workers and submit can proceed meanwhile.
    lock.unlock();
    task();
    lock.lock();
    --busy_;
    if (tasks_.empty() && busy_ == 0) idle_.notify_all();
  }
}

}  // namespace tessel
