// TCP on 127.0.0.1 for the tests' own servers, proxy and probes, over the system's sockets, so
// that they run alike on POSIX and on Windows.

#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// A socket's handle; kNoSocket when there is none.
using SocketHandle = intptr_t;
inline constexpr SocketHandle kNoSocket = -1;

// 127.0.0.1, and another address of the loopback network for a second host.
inline constexpr uint32_t kLoopbackAddress = 0x7F000001;
inline constexpr uint32_t kSecondLoopbackAddress = 0x7F000002;

// Listens on the port (0 for any free one), which is set to the one listened on.
SocketHandle ListenOnLoopback(uint16_t& port, uint32_t address = kLoopbackAddress);
SocketHandle ConnectToLoopback(uint16_t port);
// A connection whose sends give up after two seconds without progress, so that a server is not
// held for ever by a client that stopped reading (Wine keeps the sockets of requests closed
// before the end of their body open, unread).
SocketHandle AcceptConnection(SocketHandle listener);
bool SendAllBytes(SocketHandle socket, std::string_view bytes);
// The count received; 0 when the peer has closed, below 0 on failure.
int64_t ReceiveBytes(SocketHandle socket, char* buffer, size_t size);
void CloseSocket(SocketHandle socket);
// Waits up to the time for any of the sockets to have bytes, a connection or a closed peer; the
// result says which do.
std::vector<bool> WaitReadable(const std::vector<SocketHandle>& sockets, int milliseconds);

// A loopback TCP port that nothing listens on at the moment of asking; 0 when none is had.
uint16_t FreeLoopbackPort();
bool CanConnectToLoopback(uint16_t port);
