// A small HTTP server on a loopback port, run by a thread of the test, for the answers that a
// real server does not give: ignored ranges, wrong ranges, connections closed early, bodies too
// short. The test's handler writes each answer byte for byte.

#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/loopback_socket.h"

struct LoopbackRequest {
  std::string method;
  std::string target;
  std::string range;  // the Range header's value, empty when absent
  std::string text;   // the request line and headers as received
  uint64_t connection = 0;
};

struct LoopbackReply {
  std::string bytes;
  bool close_after = false;  // closes the connection once the bytes are sent
};

// "HTTP/1.1 STATUS Reason", the extra header lines (CR LF ended), Content-Length and the body.
std::string HttpAnswer(int status, const std::string& headers, const std::string& body);

class LoopbackHttpServer {
 public:
  using Handler = std::function<LoopbackReply(const LoopbackRequest&)>;

  explicit LoopbackHttpServer(Handler handler);
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  bool IsRunning() const { return listener_ != kNoSocket; }
  uint16_t Port() const { return port_; }
  std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

  void SetHandler(Handler handler);
  std::vector<LoopbackRequest> Requests() const;
  uint64_t ConnectionCount() const { return connections_made_; }

 private:
  struct Connection {
    SocketHandle socket = kNoSocket;
    uint64_t number = 0;
    std::string pending;
  };

  void Serve();
  // False once the connection is to be closed.
  bool Answer(Connection& connection);

  SocketHandle listener_ = kNoSocket;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> connections_made_{0};
  mutable std::mutex mutex_;
  Handler handler_;
  std::vector<LoopbackRequest> requests_;
  std::thread thread_;
};
