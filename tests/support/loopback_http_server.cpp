/*
 * Serves scripted HTTP answers from one thread that polls the listener and all open connections.
 * Bytes collect per connection until a request head is complete; Answer then parses and records it
 * and sends what the handler returns. The handler and the request list are shared with the test's
 * threads under a mutex, while the connections belong to the serving thread alone.
 */
#include "support/loopback_http_server.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace {

// The stop flag is looked at between waits, so this bounds how long an idle server delays its
// destructor.
constexpr int kPollMilliseconds = 20;
constexpr size_t kMaxRequestBytes = 64 * 1024;

bool StartsWithNoCase(const std::string& text, const std::string& start) {
  return text.size() >= start.size() &&
         std::equal(start.begin(), start.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         });
}

LoopbackRequest ParseRequest(const std::string& text, uint64_t connection) {
  LoopbackRequest request;
  request.text = text;
  request.connection = connection;
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);
  std::istringstream first(line);
  first >> request.method >> request.target;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (StartsWithNoCase(line, "Range:")) {
      // The search starts after the 6 characters of the header name: "Range: bytes=0-99" gives
      // "bytes=0-99".
      request.range = line.substr(line.find_first_not_of(' ', 6));
    }
  }
  return request;
}

}  // namespace

std::string HttpAnswer(int status, const std::string& headers, const std::string& body) {
  return "HTTP/1.1 " + std::to_string(status) + " Status\r\n" + headers +
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

LoopbackHttpServer::LoopbackHttpServer(Handler handler) : handler_(std::move(handler)) {
  listener_ = ListenOnLoopback(port_);
  if (listener_ == kNoSocket) return;
  thread_ = std::thread([this] { Serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
  stop_ = true;
  // The thread still polls the listener, so it has to end before the socket is closed.
  if (thread_.joinable()) thread_.join();
  CloseSocket(listener_);
}

void LoopbackHttpServer::SetHandler(Handler handler) {
  std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
}

std::vector<LoopbackRequest> LoopbackHttpServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void LoopbackHttpServer::Serve() {
  std::vector<Connection> connections;
  while (!stop_) {
    std::vector<SocketHandle> watched{listener_};
    for (const Connection& connection : connections) watched.push_back(connection.socket);
    const std::vector<bool> ready = WaitReadable(watched, kPollMilliseconds);
    if (ready[0]) {
      const SocketHandle accepted = AcceptConnection(listener_);
      if (accepted != kNoSocket) connections.push_back({accepted, ++connections_made_, {}});
    }
    // Entry i of `watched` belongs to connection i - 1. The bound is the size of `watched`, as a
    // connection accepted just above has no readiness entry until the next round.
    for (size_t i = 1; i < watched.size(); ++i) {
      if (!ready[i]) continue;
      Connection& connection = connections[i - 1];
      char chunk[4096];
      const int64_t count = ReceiveBytes(connection.socket, chunk, sizeof(chunk));
      bool keep = count > 0;
      if (keep) {
        connection.pending.append(chunk, static_cast<size_t>(count));
        // One read can bring several requests; they are answered in order until one closes the
        // connection.
        while (keep && connection.pending.find("\r\n\r\n") != std::string::npos) {
          keep = Answer(connection);
        }
        if (connection.pending.size() > kMaxRequestBytes) keep = false;
      }
      if (!keep) {
        CloseSocket(connection.socket);
        connection.socket = kNoSocket;
      }
    }
    // Removed only after the loop, so that the indices stay matched during it.
    std::erase_if(connections, [](const Connection& c) { return c.socket == kNoSocket; });
  }
  for (const Connection& connection : connections) CloseSocket(connection.socket);
}

// Expects a complete head in `pending`. Bodies are not handled: whatever follows the empty line
// counts as the next request.
bool LoopbackHttpServer::Answer(Connection& connection) {
  const size_t end = connection.pending.find("\r\n\r\n") + 4;
  const LoopbackRequest request =
      ParseRequest(connection.pending.substr(0, end), connection.number);
  connection.pending.erase(0, end);
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
    // Copied so that the handler runs without the lock and may itself call SetHandler or Requests.
    // The request is recorded before any answer goes out.
    handler = handler_;
  }
  const LoopbackReply reply = handler(request);
  const bool sent = reply.bytes.empty() || SendAllBytes(connection.socket, reply.bytes);
  return sent && !reply.close_after;
}
