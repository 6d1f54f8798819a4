// An unbounded first-in-first-out channel between threads: any number of
// senders, one receiver. Sending fails once the receiver is gone.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

namespace tessel {

template <class T>
class Channel {
  struct Shared {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<T> items;
    bool receiver_alive = true;
  };

 public:
  class Sender {
   public:
    // False when the receiver has been dropped ("sending on a closed channel").
    bool send(T item) const {
      {
        std::lock_guard lock(shared_->mutex);
        if (!shared_->receiver_alive) return false;
        shared_->items.push_back(std::move(item));
      }
      shared_->ready.notify_one();
      return true;
    }

   private:
    friend class Channel;
    explicit Sender(std::shared_ptr<Shared> s) : shared_(std::move(s)) {}
    std::shared_ptr<Shared> shared_;
  };

  class Receiver {
   public:
    Receiver(Receiver&&) = default;
    Receiver& operator=(Receiver&&) = default;
    ~Receiver() {
      if (shared_) {
        std::lock_guard lock(shared_->mutex);
        shared_->receiver_alive = false;
      }
    }
    // Blocks until an item arrives.
    T receive() {
      std::unique_lock lock(shared_->mutex);
      shared_->ready.wait(lock, [&] { return !shared_->items.empty(); });
      T item = std::move(shared_->items.front());
      shared_->items.pop_front();
      return item;
    }

   private:
    friend class Channel;
    explicit Receiver(std::shared_ptr<Shared> s) : shared_(std::move(s)) {}
    std::shared_ptr<Shared> shared_;
  };

  static std::pair<Sender, Receiver> make() {
    auto s = std::make_shared<Shared>();
    return {Sender(s), Receiver(s)};
  }
};

}  // namespace tessel
