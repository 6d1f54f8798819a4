/*
 * Thin wrappers over POSIX sockets: a poll-based wait, non-blocking send and receive that map
 * EAGAIN to kSocketWouldBlock, closing, and IPv4 address lookup.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/sockets.h"

namespace tessel::platform {

// Returns true when the socket is ready or hung up. A timeout, POLLERR or POLLNVAL returns false.
// An interrupted poll restarts with the full `ms`.
bool wait_socket(SocketHandle socket, SocketWait what, int ms) {
  const short events = what == SocketWait::Read ? POLLIN : POLLOUT;
  pollfd p{socket, events, 0};
  for (;;) {
    int n = ::poll(&p, 1, ms);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    if (p.revents & (POLLERR | POLLNVAL)) return false;
    return (p.revents & (events | POLLHUP)) != 0;
  }
}

// A return of 0 means the peer closed its side. Only EAGAIN/EWOULDBLOCK becomes kSocketWouldBlock;
// every other error becomes kSocketFailed.
long receive_now(SocketHandle socket, char* buffer, size_t size) {
  for (;;) {
    ssize_t n = ::recv(socket, buffer, size, MSG_DONTWAIT);
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK ? kSocketWouldBlock : kSocketFailed;
  }
}

// May send fewer than `size` bytes; the count sent is returned for the caller to continue from.
long send_now(SocketHandle socket, const char* data, size_t size) {
  for (;;) {
    // MSG_NOSIGNAL: a peer that went away is an error, not SIGPIPE.
    ssize_t n = ::send(socket, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK ? kSocketWouldBlock : kSocketFailed;
  }
}

// shutdown ends the connection for the peer even if another descriptor still refers to the socket.
void close_socket(SocketHandle socket) {
  ::shutdown(socket, SHUT_RDWR);
  ::close(socket);
}

// Leaves `ip` and `port` unchanged when the lookup fails or the address is not IPv4.
void socket_address(SocketHandle socket, SocketEnd end, std::string& ip, int& port) {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  int rc = end == SocketEnd::Peer ? ::getpeername(socket, reinterpret_cast<sockaddr*>(&addr), &len)
                                  : ::getsockname(socket, reinterpret_cast<sockaddr*>(&addr), &len);
  // Only AF_INET is read; an IPv6 address leaves both outputs as they were.
  if (rc != 0 || addr.ss_family != AF_INET) return;
  const auto& in = reinterpret_cast<const sockaddr_in&>(addr);
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
  ip = text;
  port = ntohs(in.sin_port);
}

void set_listen_options(SocketHandle socket) {
  // SO_REUSEADDR only: SO_REUSEPORT would let a second server share the
  // port instead of being told it is taken.
  int yes = 1;
  ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

}  // namespace tessel::platform
