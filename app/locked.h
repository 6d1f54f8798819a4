// Locked<T>: a value reachable only while its own mutex is held.
#pragma once

#include <mutex>
#include <utility>

namespace tessel {

template <class T>
class Locked {
 public:
  template <class... A>
  explicit Locked(A&&... args) : value_(std::forward<A>(args)...) {}

  // Runs `f(value)` under the lock and returns what it returns. Keep `f`
  // short: never do file-system work under a lock.
  template <class F>
  decltype(auto) with(F&& f) {
    std::lock_guard lock(mutex_);
    return std::forward<F>(f)(value_);
  }

 private:
  std::mutex mutex_;
  T value_;
};

}  // namespace tessel
