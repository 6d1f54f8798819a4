// The socket watch on WSAPoll. Winsock can't poll an event, so the wake is
// a datagram the watch sends to a loopback socket of its own.

#include <winsock2.h>
#include <ws2tcpip.h>

#include <mutex>
#include <vector>

#include "platform/socket_watch.h"

namespace tessel::platform {

// Shared by every call: the wake socket, the loopback address it is bound to (read back so sendto
// can reach it), and the sockets each wait polls.
struct SocketWatch::State {
  SOCKET wake = INVALID_SOCKET;
  sockaddr_in wake_address{};
  std::mutex mutex;  // guards `sockets` against add/remove from the watching thread's callbacks only
  std::vector<SOCKET> sockets;
};

// Binds a UDP socket to loopback port 0 so the system picks a free port, then getsockname stores
// that port in wake_address; the socket is made non-blocking so wait() can drain it without
// stalling.
SocketWatch::SocketWatch() : state_(std::make_unique<State>()) {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  State& s = *state_;
  s.wake = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  s.wake_address.sin_family = AF_INET;
  s.wake_address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  s.wake_address.sin_port = 0;
  int len = sizeof s.wake_address;
  ::bind(s.wake, reinterpret_cast<sockaddr*>(&s.wake_address), len);
  ::getsockname(s.wake, reinterpret_cast<sockaddr*>(&s.wake_address), &len);
  u_long on = 1;
  ioctlsocket(s.wake, FIONBIO, &on);
}

// WSACleanup pairs with the constructor's WSAStartup.
SocketWatch::~SocketWatch() {
  ::closesocket(state_->wake);
  WSACleanup();
}

bool SocketWatch::add(SocketHandle socket) {
  std::lock_guard lock(state_->mutex);
  state_->sockets.push_back(static_cast<SOCKET>(socket));
  return true;
}

// Swap-with-last removal: the order of `sockets` isn't kept, and only the first match is taken
// out.
void SocketWatch::remove(SocketHandle socket) {
  std::lock_guard lock(state_->mutex);
  auto& v = state_->sockets;
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] == static_cast<SOCKET>(socket)) {
      v[i] = v.back();
      v.pop_back();
      return;
    }
  }
}

// A one-byte datagram to the watch's own socket makes a pending or later WSAPoll in wait() return
// with slot 0 readable.
void SocketWatch::wake() {
  char one = 1;
  ::sendto(state_->wake, &one, 1, 0, reinterpret_cast<const sockaddr*>(&state_->wake_address),
           sizeof state_->wake_address);
}

// The list is copied under the lock, so an add or remove made during the callbacks only affects
// the next wait; slot 0 is always the wake socket.
void SocketWatch::wait(int ms, const std::function<void(SocketHandle)>& ready) {
  std::vector<WSAPOLLFD> polled;
  {
    std::lock_guard lock(state_->mutex);
    polled.reserve(state_->sockets.size() + 1);
    polled.push_back(WSAPOLLFD{state_->wake, POLLRDNORM, 0});
    for (SOCKET s : state_->sockets) polled.push_back(WSAPOLLFD{s, POLLRDNORM, 0});
  }
  int n = WSAPoll(polled.data(), static_cast<ULONG>(polled.size()), ms);
  // A timeout (0) or a poll error (-1) ends the wait with no callbacks.
  if (n <= 0) return;
  if (polled[0].revents != 0) {
    char drain[64];
    // Reads until recv fails, which on the non-blocking socket means empty, so several wakes
    // collapse into one.
    while (::recv(state_->wake, drain, sizeof drain, 0) > 0) {
    }
  }
  for (size_t i = 1; i < polled.size(); ++i) {
    // Any revents, a hang-up or error included, counts as ready.
    if (polled[i].revents != 0) ready(static_cast<SocketHandle>(polled[i].fd));
  }
}

}  // namespace tessel::platform
