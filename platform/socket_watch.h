// The platform's event loop for sockets: one thread waits on many
// connections at once for bytes to read, and any other thread can wake it.
#pragma once

#include <functional>
#include <memory>

#include "platform/native_handle.h"

namespace tessel::platform {

class SocketWatch {
 public:
  SocketWatch();
  ~SocketWatch();
  SocketWatch(const SocketWatch&) = delete;
  SocketWatch& operator=(const SocketWatch&) = delete;

  // Starts watching `socket` for bytes to read (or the peer's hang-up);
  // false when it cannot be watched. The socket stays the caller's.
  bool add(SocketHandle socket);
  // Stops watching `socket`; before the caller closes it.
  void remove(SocketHandle socket);
  // Ends the current or next wait() early; any thread.
  void wake();
  // Waits up to `ms` for watched sockets with something to read, or a
  // wake(); calls `ready` for each such socket. The watching thread only.
  void wait(int ms, const std::function<void(SocketHandle)>& ready);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tessel::platform
