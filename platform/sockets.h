// The few socket steps the HTTP front door takes itself, below the HTTP
// library: bounded waits, reads and writes that never block, the addresses
// of a connection, the options of a listening socket. Each answers a plain
// value; a socket the peer has left is never a signal or a crash.
#pragma once

#include <string>

#include "platform/native_handle.h"

namespace tessel::platform {

enum class SocketWait { Read, Write };

// Waits up to `ms` for `socket` to be readable (the peer's hang-up counts:
// the read then sees the end) or writable. False on a timeout or an error.
bool wait_socket(SocketHandle socket, SocketWait what, int ms);

// What receive_now and send_now answer when the socket has nothing to give
// or no room to take, and when it failed.
inline constexpr long kSocketWouldBlock = -2;
inline constexpr long kSocketFailed = -1;

// Reads what has arrived, without waiting: the count read, 0 once the peer
// has ended, kSocketWouldBlock or kSocketFailed. Interrupted calls are retried.
long receive_now(SocketHandle socket, char* buffer, size_t size);

// Sends what the socket takes now: the count sent, kSocketWouldBlock or
// kSocketFailed (a peer that went away included).
long send_now(SocketHandle socket, const char* data, size_t size);

// Ends the connection both ways and closes the socket.
void close_socket(SocketHandle socket);

enum class SocketEnd { Local, Peer };

// The IPv4 address and port of one end of a connection; left as they are
// when the socket has none.
void socket_address(SocketHandle socket, SocketEnd end, std::string& ip, int& port);

// The options of a listening socket: a restarted server binds its port at
// once, and no other process can bind the same port while it listens (on
// Windows, where SO_REUSEADDR would let one take the port, the port is held
// exclusively instead).
void set_listen_options(SocketHandle socket);

}  // namespace tessel::platform
