// A web proxy for the tests on 127.0.0.2, run by threads of the test: it forwards requests in
// absolute form to servers on 127.0.0.1 and opens tunnels for CONNECT, or refuses everything
// with a 403 page. It logs the first line of every request that passes it. It has an address of
// its own since Wine takes a proxy on the server's host for the server itself.

#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/loopback_socket.h"

class LoopbackProxy {
 public:
  explicit LoopbackProxy(bool refuse = false);
  ~LoopbackProxy();
  LoopbackProxy(const LoopbackProxy&) = delete;
  LoopbackProxy& operator=(const LoopbackProxy&) = delete;

  bool IsRunning() const { return listener_ != kNoSocket; }
  // "127.0.0.2:port", as settings name a proxy.
  std::string Address() const;
  // "GET http://127.0.0.1:port/path HTTP/1.1", "CONNECT 127.0.0.1:port HTTP/1.1" and so on.
  std::vector<std::string> RequestLines() const;
  // The bytes passed on from servers to clients so far.
  uint64_t RelayedBytes() const { return relayed_; }

 private:
  void Accept();
  void Serve(SocketHandle client);
  // Relays bytes both ways until either side closes; logs the request lines sent to a plain
  // server.
  void Relay(SocketHandle client, SocketHandle server, std::string pending, bool log_requests);
  void Log(const std::string& line);

  const bool refuse_;
  SocketHandle listener_ = kNoSocket;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> relayed_{0};
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  std::vector<std::thread> connections_;
  std::thread thread_;
};
