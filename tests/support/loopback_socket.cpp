/*
 * Finds a free port by listening on port 0 and closing again, and probes one by connecting once.
 */
#include "support/loopback_socket.h"

uint16_t FreeLoopbackPort() {
  uint16_t port = 0;
  const SocketHandle listener = ListenOnLoopback(port);
  if (listener == kNoSocket) return 0;
  CloseSocket(listener);
  return port;
}

bool CanConnectToLoopback(uint16_t port) {
  const SocketHandle connection = ConnectToLoopback(port);
  CloseSocket(connection);
  return connection != kNoSocket;
}
