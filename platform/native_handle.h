// The system's handles as the platform's headers hold them: a descriptor
// on POSIX, a HANDLE's value or a SOCKET on Windows. Code above platform/
// only stores and passes them on; only platform/ opens, uses and closes them.
#pragma once

#include <cstdint>

namespace tessel::platform {

#if defined(_WIN32)
using NativeHandle = intptr_t;   // a HANDLE; INVALID_HANDLE_VALUE is -1
using SocketHandle = uintptr_t;  // a SOCKET
inline constexpr SocketHandle kNoSocket = ~uintptr_t{0};
#else
using NativeHandle = int;  // a file descriptor
using SocketHandle = int;  // a socket's descriptor
inline constexpr SocketHandle kNoSocket = -1;
#endif
inline constexpr NativeHandle kNoHandle = -1;

}  // namespace tessel::platform
