// Winsock. The library's own start-up (WSAStartup) is made by the HTTP
// library before any socket exists; these calls only use sockets.

#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/sockets.h"

namespace tessel::platform {

bool wait_socket(SocketHandle socket, SocketWait what, int ms) {
  const SHORT events = what == SocketWait::Read ? POLLRDNORM : POLLWRNORM;
  WSAPOLLFD p{static_cast<SOCKET>(socket), events, 0};
  int n = WSAPoll(&p, 1, ms);
  if (n <= 0) return false;
  if (p.revents & (POLLERR | POLLNVAL)) return false;
  return (p.revents & (events | POLLHUP)) != 0;
}

namespace {

// A socket in non-blocking mode for one call, then as it was: the library
// keeps its sockets blocking, and Winsock has no per-call MSG_DONTWAIT.
class NonBlocking {
 public:
  explicit NonBlocking(SOCKET s) : s_(s) {
    u_long on = 1;
    ioctlsocket(s_, FIONBIO, &on);
  }
  ~NonBlocking() {
    u_long off = 0;
    ioctlsocket(s_, FIONBIO, &off);
  }

 private:
  SOCKET s_;
};

long outcome(int n) {
  if (n >= 0) return n;
  return WSAGetLastError() == WSAEWOULDBLOCK ? kSocketWouldBlock : kSocketFailed;
}

}  // namespace

long receive_now(SocketHandle socket, char* buffer, size_t size) {
  NonBlocking mode(static_cast<SOCKET>(socket));
  const int ask = size > 0x7fffffff ? 0x7fffffff : static_cast<int>(size);
  return outcome(::recv(static_cast<SOCKET>(socket), buffer, ask, 0));
}

long send_now(SocketHandle socket, const char* data, size_t size) {
  NonBlocking mode(static_cast<SOCKET>(socket));
  const int ask = size > 0x7fffffff ? 0x7fffffff : static_cast<int>(size);
  return outcome(::send(static_cast<SOCKET>(socket), data, ask, 0));
}

void close_socket(SocketHandle socket) {
  ::shutdown(static_cast<SOCKET>(socket), SD_BOTH);
  ::closesocket(static_cast<SOCKET>(socket));
}

void socket_address(SocketHandle socket, SocketEnd end, std::string& ip, int& port) {
  sockaddr_storage addr{};
  int len = sizeof addr;
  int rc = end == SocketEnd::Peer ? ::getpeername(static_cast<SOCKET>(socket), reinterpret_cast<sockaddr*>(&addr), &len)
                                  : ::getsockname(static_cast<SOCKET>(socket), reinterpret_cast<sockaddr*>(&addr), &len);
  if (rc != 0 || addr.ss_family != AF_INET) return;
  auto& in = reinterpret_cast<sockaddr_in&>(addr);
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
  ip = text;
  port = ntohs(in.sin_port);
}

void set_listen_options(SocketHandle socket) {
  // On Windows SO_REUSEADDR lets another process bind the same port and
  // take connections meant for this one; the port is held exclusively
  // instead (a restart may have to wait for the old connections' TIME_WAIT).
  BOOL yes = TRUE;
  ::setsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes),
               sizeof yes);
}

}  // namespace tessel::platform
