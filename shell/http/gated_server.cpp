#include "shell/http/gated_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "shell/http/request_head.h"

namespace tessel::http {

namespace {

using Clock = std::chrono::steady_clock;

// Each wait for the peer to take or send more gives up after this long.
constexpr int kIoWaitMs = 5000;

struct ConnectionMark {
  bool trusted = false;
  bool close = false;
  bool body_too_large = false;
};
thread_local ConnectionMark* t_mark = nullptr;

void close_socket(int fd) {
  ::shutdown(fd, SHUT_RDWR);
  ::close(fd);
}

// Waits up to `ms` for `events` on `fd`; a hang-up counts as readable (the
// read then sees the end).
bool wait_for(int fd, short events, int ms) {
  pollfd p{fd, events, 0};
  for (;;) {
    int n = ::poll(&p, 1, ms);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    if (p.revents & (POLLERR | POLLNVAL)) return false;
    return (p.revents & (events | POLLHUP)) != 0;
  }
}

void address_of(int fd, bool peer, std::string& ip, int& port) {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  int rc = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&addr), &len)
                : ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  if (rc != 0 || addr.ss_family != AF_INET) return;
  const auto& in = reinterpret_cast<const sockaddr_in&>(addr);
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
  ip = text;
  port = ntohs(in.sin_port);
}

// A connection as the library reads and writes it: first the bytes the gate
// already read (the whole head, maybe more), then the socket, each wait
// bounded, and nothing read after the request's deadline.
// A body sent in chunks has no length up front: the bytes read past the
// head are counted, and reading stops once they pass `body_limit` (the
// request then fails and is answered 413).
class GateStream final : public httplib::Stream {
 public:
  GateStream(int fd, std::string pending, Clock::time_point deadline, size_t body_limit, bool* too_large)
      : fd_(fd), buffer_(std::move(pending)), deadline_(deadline), too_large_(too_large) {
    if (is_chunked(buffer_)) allowed_ = head_length(buffer_).value_or(0) + body_limit;
  }

  bool is_readable() const override { return pos_ < buffer_.size() || wait_for(fd_, POLLIN, wait_ms()); }
  bool is_writable() const override { return wait_for(fd_, POLLOUT, kIoWaitMs); }

  ssize_t read(char* ptr, size_t size) override {
    if (read_ >= allowed_) {
      *too_large_ = true;
      return -1;
    }
    size = std::min(size, allowed_ - read_);
    ssize_t n = read_some(ptr, size);
    if (n > 0) read_ += static_cast<size_t>(n);
    return n;
  }

  ssize_t write(const char* ptr, size_t size) override {
    for (;;) {
      if (!wait_for(fd_, POLLOUT, kIoWaitMs)) return -1;
      ssize_t n = ::send(fd_, ptr, size, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n >= 0) return n;
      if (errno != EINTR && errno != EAGAIN) return -1;
    }
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override { address_of(fd_, true, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { address_of(fd_, false, ip, port); }
  socket_t socket() const override { return fd_; }

  // What was read past the request: the start of the next one.
  std::string unread() const { return buffer_.substr(pos_); }

 private:
  ssize_t read_some(char* ptr, size_t size) {
    if (pos_ < buffer_.size()) {
      size_t n = std::min(size, buffer_.size() - pos_);
      std::memcpy(ptr, buffer_.data() + pos_, n);
      pos_ += n;
      return static_cast<ssize_t>(n);
    }
    for (;;) {
      if (!wait_for(fd_, POLLIN, wait_ms())) return -1;
      ssize_t n = ::recv(fd_, ptr, size, MSG_DONTWAIT);
      if (n >= 0) return n;
      if (errno != EINTR && errno != EAGAIN) return -1;
    }
  }

  int wait_ms() const {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, kIoWaitMs));
  }

  int fd_;
  std::string buffer_;
  size_t pos_ = 0;
  Clock::time_point deadline_;
  bool* too_large_;
  size_t read_ = 0;
  size_t allowed_ = SIZE_MAX;
};

}  // namespace

// The connections waiting for a request head, watched by one thread.
class RequestGate {
 public:
  explicit RequestGate(GatedServer& server) : server_(server) {
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = wake_;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &ev);
    thread_ = std::thread([this] { run(); });
  }

  ~RequestGate() {
    stop_ = true;
    wake();
    thread_.join();
    for (auto& [fd, w] : waiting_) close_socket(fd);
    for (auto& w : inbox_) close_socket(w.fd);
    ::close(epoll_);
    ::close(wake_);
  }

  // Takes a connection to wait for its next request head; any thread.
  void admit(int fd, std::string pending, bool trusted) {
    {
      std::lock_guard lock(mutex_);
      inbox_.push_back(Waiting{fd, std::move(pending), 0, 0, trusted, Clock::now(), 0});
    }
    wake();
  }

 private:
  struct Waiting {
    int fd;
    std::string buffer;
    size_t scanned;  // bytes of `buffer` already looked at for the head's end
    size_t lines;    // line ends seen in them
    bool trusted;
    Clock::time_point since;
    uint64_t order;
  };
  enum class Head { Incomplete, Complete, TooLarge };

  void wake() {
    uint64_t one = 1;
    (void)!::write(wake_, &one, sizeof one);
  }

  void run() {
    epoll_event events[64];
    while (!stop_) {
      int n = ::epoll_wait(epoll_, events, 64, 500);
      for (int i = 0; i < n; ++i) {
        if (events[i].data.fd == wake_) {
          uint64_t count;
          (void)!::read(wake_, &count, sizeof count);
        } else {
          on_readable(events[i].data.fd);
        }
      }
      take_inbox();
      expire();
    }
  }

  void take_inbox() {
    std::vector<Waiting> arrived;
    {
      std::lock_guard lock(mutex_);
      arrived.swap(inbox_);
    }
    for (auto& w : arrived) {
      w.order = next_order_++;
      switch (scan(w)) {
        case Head::Complete:
          dispatch(std::move(w));
          continue;
        case Head::TooLarge:
          answer_and_close(w.fd, "431 Request Header Fields Too Large");
          continue;
        case Head::Incomplete:
          break;
      }
      const int fd = w.fd;
      const bool trusted = w.trusted;
      epoll_event ev{};
      ev.events = EPOLLIN | EPOLLRDHUP;
      ev.data.fd = fd;
      if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev) != 0) {
        close_socket(fd);
        continue;
      }
      waiting_.emplace(fd, std::move(w));
      evict_beyond(trusted ? kMaxIdleTrusted : kMaxUntrusted, trusted);
    }
  }

  // Too many connections of one kind waiting: the oldest goes.
  void evict_beyond(size_t limit, bool trusted) {
    size_t count = 0;
    const Waiting* oldest = nullptr;
    for (const auto& [fd, w] : waiting_) {
      if (w.trusted != trusted) continue;
      ++count;
      if (!oldest || w.order < oldest->order) oldest = &w;
    }
    if (count > limit && oldest) drop(oldest->fd);
  }

  // Looks at the bytes not yet looked at for the empty line that ends the
  // head, counting lines on the way.
  static Head scan(Waiting& w) {
    const size_t end = std::min(w.buffer.size(), kMaxHeadBytes);
    for (size_t i = w.scanned; i < end; ++i) {
      if (w.buffer[i] != '\n') continue;
      if (++w.lines > kMaxHeadLines) return Head::TooLarge;
      bool empty_line = (i >= 1 && w.buffer[i - 1] == '\n') || (i >= 2 && w.buffer[i - 1] == '\r' && w.buffer[i - 2] == '\n');
      if (empty_line) return Head::Complete;
    }
    w.scanned = end;
    return w.buffer.size() > kMaxHeadBytes ? Head::TooLarge : Head::Incomplete;
  }

  void on_readable(int fd) {
    auto it = waiting_.find(fd);
    if (it == waiting_.end()) return;
    Waiting& w = it->second;
    char chunk[8192];
    for (;;) {
      size_t room = kMaxHeadBytes + 1 - std::min(w.buffer.size(), kMaxHeadBytes);
      ssize_t n = ::recv(fd, chunk, std::min(room, sizeof chunk), MSG_DONTWAIT);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) return;
      if (n <= 0) {
        drop(fd);
        return;
      }
      w.buffer.append(chunk, static_cast<size_t>(n));
      switch (scan(w)) {
        case Head::Complete: {
          ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
          Waiting done = std::move(w);
          waiting_.erase(it);
          dispatch(std::move(done));
          return;
        }
        case Head::TooLarge:
          forget(fd);
          answer_and_close(fd, "431 Request Header Fields Too Large");
          return;
        case Head::Incomplete:
          break;
      }
    }
  }

  void expire() {
    const auto now = Clock::now();
    std::vector<std::pair<int, bool>> late;
    for (const auto& [fd, w] : waiting_) {
      if (now - w.since > std::chrono::seconds(kHeadSeconds)) late.emplace_back(fd, !w.buffer.empty());
    }
    for (auto [fd, started] : late) {
      forget(fd);
      // A connection that began a request is told why it ends; an idle one just ends.
      if (started) {
        answer_and_close(fd, "408 Request Timeout");
      } else {
        close_socket(fd);
      }
    }
  }

  void dispatch(Waiting w) {
    const size_t head = head_length(w.buffer).value_or(w.buffer.size());
    if (auto refusal = refuse_head(std::string_view(w.buffer).substr(0, head))) {
      answer_and_close(w.fd, *refusal);
      return;
    }
    w.buffer = drop_unusable_ranges(w.buffer.substr(0, head)) + w.buffer.substr(head);
    GatedServer* server = &server_;
    server_.workers_.enqueue([server, fd = w.fd, buffer = std::move(w.buffer), trusted = w.trusted]() mutable {
      server->serve_one(fd, std::move(buffer), trusted);
    });
  }

  void forget(int fd) {
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
    waiting_.erase(fd);
  }

  void drop(int fd) {
    forget(fd);
    close_socket(fd);
  }

  static void answer_and_close(int fd, const std::string& status) {
    const std::string body = status.substr(4) + ".\n";
    const std::string text = "HTTP/1.1 " + status + "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
                             std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    (void)!::send(fd, text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    close_socket(fd);
  }

  GatedServer& server_;
  int epoll_ = -1;
  int wake_ = -1;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<Waiting> inbox_;
  std::unordered_map<int, Waiting> waiting_;  // the gate thread's own
  uint64_t next_order_ = 0;
  std::thread thread_;
};

GatedServer::GatedServer() : workers_(kWorkers) {
  gate_ = std::make_unique<RequestGate>(*this);
  // The library's own queue only passes accepted sockets on.
  new_task_queue = [] { return new httplib::ThreadPool(2); };
  // After a refusal the rest of the request (a body no handler read) would
  // be taken for the next one: the connection ends instead.
  // Called just before each answer's headers are written.
  set_post_routing_handler([](const httplib::Request&, httplib::Response& res) {
    if (t_mark && t_mark->body_too_large) res.status = 413;
    if (res.status < 400) return;
    close_connection_after();
    if (!res.has_header("Connection")) res.set_header("Connection", "close");
  });
}

GatedServer::~GatedServer() {
  gate_.reset();
  workers_.shutdown();
}

void GatedServer::trust_connection() {
  if (t_mark) t_mark->trusted = true;
}

void GatedServer::close_connection_after() {
  if (t_mark) t_mark->close = true;
}

bool GatedServer::process_and_close_socket(socket_t sock) {
  gate_->admit(sock, std::string(), false);
  return true;
}

void GatedServer::serve_one(int fd, std::string pending, bool trusted) {
  ConnectionMark mark{trusted, false};
  t_mark = &mark;
  GateStream stream(fd, std::move(pending), Clock::now() + std::chrono::seconds(kBodySeconds), payload_max_length_,
                    &mark.body_too_large);
  bool closed = false;
  const bool ok = process_request(stream, false, closed, nullptr);
  t_mark = nullptr;
  if (!ok || closed || mark.close || !is_running()) {
    close_socket(fd);
    return;
  }
  gate_->admit(fd, stream.unread(), mark.trusted);
}

}  // namespace tessel::http
