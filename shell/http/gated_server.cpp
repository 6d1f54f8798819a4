#include "shell/http/gated_server.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/socket_watch.h"
#include "platform/sockets.h"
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

using platform::close_socket;
using platform::SocketEnd;
using platform::SocketWait;

// A connection as the library reads and writes it: first the bytes the gate
// already read (the whole head, maybe more), then the socket, each wait
// bounded, and nothing read after the request's deadline.
// A body sent in chunks has no length up front: the bytes read past the
// head are counted, and reading stops once they pass `body_limit` (the
// request then fails and is answered 413).
class GateStream final : public httplib::Stream {
 public:
  GateStream(socket_t fd, std::string pending, Clock::time_point deadline, size_t body_limit, bool* too_large)
      : fd_(fd), buffer_(std::move(pending)), deadline_(deadline), too_large_(too_large) {
    if (is_chunked(buffer_)) allowed_ = head_length(buffer_).value_or(0) + body_limit;
  }

  bool is_readable() const override { return pos_ < buffer_.size() || platform::wait_socket(fd_, SocketWait::Read, wait_ms()); }
  bool is_writable() const override { return platform::wait_socket(fd_, SocketWait::Write, kIoWaitMs); }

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
      if (!platform::wait_socket(fd_, SocketWait::Write, kIoWaitMs)) return -1;
      long n = platform::send_now(fd_, ptr, size);
      if (n >= 0) return n;
      if (n != platform::kSocketWouldBlock) return -1;
    }
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override { platform::socket_address(fd_, SocketEnd::Peer, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { platform::socket_address(fd_, SocketEnd::Local, ip, port); }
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
      if (!platform::wait_socket(fd_, SocketWait::Read, wait_ms())) return -1;
      long n = platform::receive_now(fd_, ptr, size);
      if (n >= 0) return n;
      if (n != platform::kSocketWouldBlock) return -1;
    }
  }

  int wait_ms() const {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, kIoWaitMs));
  }

  socket_t fd_;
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
    thread_ = std::thread([this] { run(); });
  }

  ~RequestGate() {
    stop_ = true;
    wake();
    thread_.join();
    for (auto& [fd, w] : waiting_) close_socket(fd);
    for (auto& w : inbox_) close_socket(w.fd);
  }

  // Takes a connection to wait for its next request head; any thread.
  void admit(socket_t fd, std::string pending, bool trusted) {
    {
      std::lock_guard lock(mutex_);
      inbox_.push_back(Waiting{fd, std::move(pending), 0, 0, trusted, Clock::now(), 0});
    }
    wake();
  }

 private:
  struct Waiting {
    socket_t fd;
    std::string buffer;
    size_t scanned;  // bytes of `buffer` already looked at for the head's end
    size_t lines;    // line ends seen in them
    bool trusted;
    Clock::time_point since;
    uint64_t order;
  };
  enum class Head { Incomplete, Complete, TooLarge };

  void wake() { watch_.wake(); }

  void run() {
    while (!stop_) {
      watch_.wait(500, [this](socket_t fd) { on_readable(fd); });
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
      const socket_t fd = w.fd;
      const bool trusted = w.trusted;
      if (!watch_.add(fd)) {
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

  void on_readable(socket_t fd) {
    auto it = waiting_.find(fd);
    if (it == waiting_.end()) return;
    Waiting& w = it->second;
    char chunk[8192];
    for (;;) {
      size_t room = kMaxHeadBytes + 1 - std::min(w.buffer.size(), kMaxHeadBytes);
      long n = platform::receive_now(fd, chunk, std::min(room, sizeof chunk));
      if (n == platform::kSocketWouldBlock) return;
      if (n <= 0) {
        drop(fd);
        return;
      }
      w.buffer.append(chunk, static_cast<size_t>(n));
      switch (scan(w)) {
        case Head::Complete: {
          watch_.remove(fd);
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
    std::vector<std::pair<socket_t, bool>> late;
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

  void forget(socket_t fd) {
    watch_.remove(fd);
    waiting_.erase(fd);
  }

  void drop(socket_t fd) {
    forget(fd);
    close_socket(fd);
  }

  static void answer_and_close(socket_t fd, const std::string& status) {
    const std::string body = status.substr(4) + ".\n";
    const std::string text = "HTTP/1.1 " + status + "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
                             std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    platform::send_now(fd, text.data(), text.size());
    close_socket(fd);
  }

  GatedServer& server_;
  platform::SocketWatch watch_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<Waiting> inbox_;
  std::unordered_map<socket_t, Waiting> waiting_;  // the gate thread's own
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

void GatedServer::serve_one(socket_t fd, std::string pending, bool trusted) {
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
