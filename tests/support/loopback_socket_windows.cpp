/*
 * Implements the same loopback calls over Winsock. Native and Handle convert between SOCKET and
 * the shared SocketHandle, so that callers see kNoSocket and never INVALID_SOCKET. The two calls
 * that create sockets start Winsock first; the others work on handles that came from those, and so
 * need no start of their own.
 */
#include <winsock2.h>
// After winsock2.h, which must come before windows.h.
#include <ws2tcpip.h>

#include "support/loopback_socket.h"

namespace {

// Winsock takes this timeout as a DWORD of milliseconds, not as a timeval.
constexpr DWORD kSendTimeoutMilliseconds = 2000;

// Winsock is started once for the test program and stays started.
void StartSockets() {
  // The static's initialiser runs once, even with several threads calling. A failed start is not
  // tried again; creating a socket then fails and the caller gets kNoSocket.
  static const bool started = [] {
    WSADATA data{};
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  (void)started;
}

sockaddr_in LoopbackAddress(uint16_t port, uint32_t host = kLoopbackAddress) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(host);
  return address;
}

SOCKET Native(SocketHandle socket) { return static_cast<SOCKET>(socket); }

// INVALID_SOCKET is the largest unsigned value, so it is mapped by name rather than left to the
// cast.
SocketHandle Handle(SOCKET socket) {
  return socket == INVALID_SOCKET ? kNoSocket : static_cast<SocketHandle>(socket);
}

}  // namespace

SocketHandle ListenOnLoopback(uint16_t& port, uint32_t host) {
  StartSockets();
  const SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (listener == INVALID_SOCKET) return kNoSocket;
  sockaddr_in address = LoopbackAddress(port, host);
  int length = sizeof(address);
  // getsockname overwrites the address with the one really bound, so a request for port 0 yields
  // the port the system chose. The caller's port is set only after all three calls succeed.
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::listen(listener, 16) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::closesocket(listener);
    return kNoSocket;
  }
  port = ntohs(address.sin_port);
  return Handle(listener);
}

SocketHandle ConnectToLoopback(uint16_t port) {
  StartSockets();
  const SOCKET connection = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (connection == INVALID_SOCKET) return kNoSocket;
  const sockaddr_in address = LoopbackAddress(port);
  if (::connect(connection, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    ::closesocket(connection);
    return kNoSocket;
  }
  return Handle(connection);
}

SocketHandle AcceptConnection(SocketHandle listener) {
  const SOCKET accepted = ::accept(Native(listener), nullptr, nullptr);
  if (accepted == INVALID_SOCKET) return kNoSocket;
  // Applies to each send on this connection; a send that runs out of time makes SendAllBytes
  // return false.
  const DWORD limit = kSendTimeoutMilliseconds;
  ::setsockopt(accepted, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&limit),
               sizeof(limit));
  return Handle(accepted);
}

bool SendAllBytes(SocketHandle socket, std::string_view bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    // A send may accept fewer bytes than offered, so the rest is offered again from where it
    // stopped. No flag is needed here, as Windows raises no signal for a closed peer.
    const int count =
        ::send(Native(socket), bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
    if (count <= 0) return false;
    sent += static_cast<size_t>(count);
  }
  return true;
}

int64_t ReceiveBytes(SocketHandle socket, char* buffer, size_t size) {
  return ::recv(Native(socket), buffer, static_cast<int>(size), 0);
}

void CloseSocket(SocketHandle socket) {
  // Closing kNoSocket does nothing, so a failed connection can be passed here unchecked.
  if (socket != kNoSocket) ::closesocket(Native(socket));
}

std::vector<bool> WaitReadable(const std::vector<SocketHandle>& sockets, int milliseconds) {
  std::vector<WSAPOLLFD> watched;
  for (SocketHandle socket : sockets) watched.push_back({Native(socket), POLLRDNORM, 0});
  std::vector<bool> ready(sockets.size(), false);
  // Zero is a timeout and a negative result a failure; both leave every entry false.
  if (::WSAPoll(watched.data(), static_cast<ULONG>(watched.size()), milliseconds) <= 0) {
    return ready;
  }
  for (size_t i = 0; i < watched.size(); ++i) {
    // A closed or failed peer counts as readable too. The entries keep the order of the sockets
    // passed in.
    ready[i] = (watched[i].revents & (POLLRDNORM | POLLHUP | POLLERR)) != 0;
  }
  return ready;
}
