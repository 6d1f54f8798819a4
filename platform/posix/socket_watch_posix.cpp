// The socket watch on epoll, woken through an eventfd.

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

#include "platform/socket_watch.h"

namespace tessel::platform {

// The eventfd is registered in the epoll set beside the sockets, so a wake() from another thread
// ends a blocked wait().
struct SocketWatch::State {
  int epoll = -1;
  int wake = -1;
};

SocketWatch::SocketWatch() : state_(std::make_unique<State>()) {
  state_->epoll = ::epoll_create1(EPOLL_CLOEXEC);
  // Non-blocking, so the read that drains it in wait() can never block.
  state_->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = state_->wake;
  ::epoll_ctl(state_->epoll, EPOLL_CTL_ADD, state_->wake, &ev);
}

SocketWatch::~SocketWatch() {
  ::close(state_->epoll);
  ::close(state_->wake);
}

// EPOLLRDHUP also reports a peer that closed its end. Level-triggered, so a socket keeps being
// reported until its data is read.
bool SocketWatch::add(SocketHandle socket) {
  epoll_event ev{};
  ev.events = EPOLLIN | EPOLLRDHUP;
  ev.data.fd = socket;
  return ::epoll_ctl(state_->epoll, EPOLL_CTL_ADD, socket, &ev) == 0;
}

void SocketWatch::remove(SocketHandle socket) { ::epoll_ctl(state_->epoll, EPOLL_CTL_DEL, socket, nullptr); }

// Adds one to the eventfd counter, which makes it readable and ends any epoll_wait in progress.
void SocketWatch::wake() {
  uint64_t one = 1;
  (void)!::write(state_->wake, &one, sizeof one);
}

// Reports at most 64 ready descriptors per call. Reading the eventfd resets its counter, so later
// waits block again. A failed epoll_wait reports nothing.
void SocketWatch::wait(int ms, const std::function<void(SocketHandle)>& ready) {
  epoll_event events[64];
  int n = ::epoll_wait(state_->epoll, events, 64, ms);
  for (int i = 0; i < n; ++i) {
    if (events[i].data.fd == state_->wake) {
      uint64_t count;
      (void)!::read(state_->wake, &count, sizeof count);
    } else {
      ready(events[i].data.fd);
    }
  }
}

}  // namespace tessel::platform
