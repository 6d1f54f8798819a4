// The socket watch and the socket steps on Winsock, with a real loopback
// connection.

#include <gtest/gtest.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <thread>

#include "platform/socket_watch.h"
#include "platform/sockets.h"

namespace tessel::platform {
namespace {

// A connected loopback TCP pair: a listener on port 0 whose chosen port is read back, one connect,
// one accept, then the listener is closed.
struct Pair {
  SOCKET client = INVALID_SOCKET;
  SOCKET server = INVALID_SOCKET;
  Pair() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int len = sizeof at;
    ::bind(listener, reinterpret_cast<sockaddr*>(&at), len);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&at), &len);
    ::listen(listener, 1);
    client = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ::connect(client, reinterpret_cast<sockaddr*>(&at), len);
    // The connect above has already completed against the listen backlog, so one thread can accept
    // it.
    server = ::accept(listener, nullptr, nullptr);
    ::closesocket(listener);
  }
  // The server end goes through close_socket, the code under test; a test may have closed the
  // client already and set it to INVALID_SOCKET.
  ~Pair() {
    if (client != INVALID_SOCKET) ::closesocket(client);
    if (server != INVALID_SOCKET) close_socket(server);
    WSACleanup();
  }
};

TEST(Win32Sockets, ReadsNeverBlockAndTheWatchSeesBytesAndHangUps) {
  Pair p;
  ASSERT_NE(p.server, INVALID_SOCKET);
  char buf[16];
  // Nothing has been sent yet, so receive_now must answer kSocketWouldBlock instead of waiting.
  EXPECT_EQ(receive_now(p.server, buf, sizeof buf), kSocketWouldBlock);

  SocketWatch watch;
  ASSERT_TRUE(watch.add(p.server));
  int ready = 0;
  // A timeout of 0 polls once; nothing is readable yet, so no callback runs.
  watch.wait(0, [&](SocketHandle) { ++ready; });
  EXPECT_EQ(ready, 0);

  ::send(p.client, "hi", 2, 0);
  // The two bytes just sent make the server readable, and the callback must get exactly that
  // socket.
  watch.wait(5000, [&](SocketHandle s) {
    EXPECT_EQ(s, p.server);
    ++ready;
  });
  EXPECT_EQ(ready, 1);
  EXPECT_EQ(receive_now(p.server, buf, sizeof buf), 2);
  EXPECT_EQ(send_now(p.server, "ok", 2), 2);
  // The server's reply must reach the client within 5 s.
  EXPECT_TRUE(wait_socket(p.client, SocketWait::Read, 5000));

  std::string ip;
  int port = 0;
  socket_address(p.server, SocketEnd::Local, ip, port);
  // The local end of an accepted loopback connection.
  EXPECT_EQ(ip, "127.0.0.1");
  EXPECT_GT(port, 0);

  ::closesocket(p.client);
  p.client = INVALID_SOCKET;
  ready = 0;
  // Closing the client makes the server readable for the hang-up; receive_now then answers 0, the
  // end of the stream.
  watch.wait(5000, [&](SocketHandle) { ++ready; });
  EXPECT_EQ(ready, 1);
  EXPECT_EQ(receive_now(p.server, buf, sizeof buf), 0);
  watch.remove(p.server);
}

// The 60 s timeout is far beyond the 50 ms sleep, so the test ends promptly only if the wake ends
// the wait; the wake slot never calls the callback.
TEST(Win32Sockets, AWakeFromAnotherThreadEndsTheWait) {
  SocketWatch watch;
  std::thread waker([&] {
    Sleep(50);
    watch.wake();
  });
  bool called = false;
  watch.wait(60000, [&](SocketHandle) { called = true; });
  waker.join();
  EXPECT_FALSE(called);
}

// Binds to port 0 and reads the chosen port back, so the second bind targets the very same address
// and port.
TEST(Win32Sockets, AListeningPortIsHeldExclusively) {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  SOCKET first = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  set_listen_options(first);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int len = sizeof at;
  ASSERT_EQ(::bind(first, reinterpret_cast<sockaddr*>(&at), len), 0);
  ::getsockname(first, reinterpret_cast<sockaddr*>(&at), &len);
  ::listen(first, 1);
  // Another socket that asks to share the address is still refused.
  SOCKET second = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  BOOL yes = TRUE;
  ::setsockopt(second, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&yes), sizeof yes);
  EXPECT_NE(::bind(second, reinterpret_cast<sockaddr*>(&at), len), 0);
  ::closesocket(second);
  ::closesocket(first);
  WSACleanup();
}

}  // namespace
}  // namespace tessel::platform
