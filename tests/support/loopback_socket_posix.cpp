/*
 * Implements the loopback calls over POSIX sockets, where a handle is a file descriptor widened to
 * SocketHandle. A server listens, waits with WaitReadable, then accepts and exchanges bytes, and
 * the caller closes every handle it was given. Failures come back as kNoSocket, false or a
 * negative count.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "support/loopback_socket.h"

namespace {

constexpr int kSendTimeoutSeconds = 2;

// Both arguments come in host byte order and are turned to network order here.
sockaddr_in LoopbackAddress(uint16_t port, uint32_t host = kLoopbackAddress) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(host);
  return address;
}

}  // namespace

SocketHandle ListenOnLoopback(uint16_t& port, uint32_t host) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  if (listener < 0) return kNoSocket;
  sockaddr_in address = LoopbackAddress(port, host);
  socklen_t length = sizeof(address);
  // The address goes in with the wanted port and comes back from getsockname with the real one,
  // which is how port 0 becomes a usable number. On failure the caller's port stays as it was.
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(listener, 16) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(listener);
    return kNoSocket;
  }
  port = ntohs(address.sin_port);
  return listener;
}

SocketHandle ConnectToLoopback(uint16_t port) {
  const int connection = socket(AF_INET, SOCK_STREAM, 0);
  if (connection < 0) return kNoSocket;
  const sockaddr_in address = LoopbackAddress(port);
  if (connect(connection, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    close(connection);
    return kNoSocket;
  }
  return connection;
}

SocketHandle AcceptConnection(SocketHandle listener) {
  const int accepted = accept(static_cast<int>(listener), nullptr, nullptr);
  if (accepted < 0) return kNoSocket;
  // The limit holds for each send, not for the whole transfer; when it runs out, SendAllBytes
  // returns false.
  const timeval limit{kSendTimeoutSeconds, 0};
  setsockopt(accepted, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
  return accepted;
}

bool SendAllBytes(SocketHandle socket, std::string_view bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    // One send may take only part of the bytes, hence the loop. Without MSG_NOSIGNAL a peer that
    // has closed would end the test program by SIGPIPE instead of failing the call.
    const ssize_t count =
        send(static_cast<int>(socket), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (count <= 0) return false;
    sent += static_cast<size_t>(count);
  }
  return true;
}

int64_t ReceiveBytes(SocketHandle socket, char* buffer, size_t size) {
  return recv(static_cast<int>(socket), buffer, size, 0);
}

void CloseSocket(SocketHandle socket) {
  if (socket != kNoSocket) close(static_cast<int>(socket));
}

std::vector<bool> WaitReadable(const std::vector<SocketHandle>& sockets, int milliseconds) {
  std::vector<pollfd> watched;
  for (SocketHandle socket : sockets) watched.push_back({static_cast<int>(socket), POLLIN, 0});
  std::vector<bool> ready(sockets.size(), false);
  // A timeout and a failure look alike: all false.
  if (poll(watched.data(), watched.size(), milliseconds) <= 0) return ready;
  for (size_t i = 0; i < watched.size(); ++i) {
    // A hang-up or an error counts as readable, so that the caller goes on to read and learns of
    // it there.
    ready[i] = (watched[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
  }
  return ready;
}
