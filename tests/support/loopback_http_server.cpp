#include "support/loopback_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <strings.h>
#include <cstring>
#include <sstream>

namespace {

constexpr int kPollMilliseconds = 20;
constexpr size_t kMaxRequestBytes = 64 * 1024;

bool SendAll(int socket_fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t count = send(socket_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (count <= 0) return false;
    sent += static_cast<size_t>(count);
  }
  return true;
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
    if (strncasecmp(line.c_str(), "Range:", 6) == 0) {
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
  listener_ = socket(AF_INET, SOCK_STREAM, 0);
  if (listener_ < 0) return;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(listener_, 16) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(listener_);
    listener_ = -1;
    return;
  }
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { Serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (listener_ >= 0) close(listener_);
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
    std::vector<pollfd> watched{{listener_, POLLIN, 0}};
    for (const Connection& connection : connections)
      watched.push_back({connection.socket, POLLIN, 0});
    if (poll(watched.data(), watched.size(), kPollMilliseconds) <= 0) continue;
    if (watched[0].revents & POLLIN) {
      const int accepted = accept(listener_, nullptr, nullptr);
      if (accepted >= 0) connections.push_back({accepted, ++connections_made_, {}});
    }
    for (size_t i = 1; i < watched.size(); ++i) {
      if (!(watched[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      Connection& connection = connections[i - 1];
      char chunk[4096];
      const ssize_t count = recv(connection.socket, chunk, sizeof(chunk), 0);
      bool keep = count > 0;
      if (keep) {
        connection.pending.append(chunk, static_cast<size_t>(count));
        while (keep && connection.pending.find("\r\n\r\n") != std::string::npos) {
          keep = Answer(connection);
        }
        if (connection.pending.size() > kMaxRequestBytes) keep = false;
      }
      if (!keep) {
        close(connection.socket);
        connection.socket = -1;
      }
    }
    std::erase_if(connections, [](const Connection& c) { return c.socket < 0; });
  }
  for (const Connection& connection : connections) close(connection.socket);
}

bool LoopbackHttpServer::Answer(Connection& connection) {
  const size_t end = connection.pending.find("\r\n\r\n") + 4;
  const LoopbackRequest request =
      ParseRequest(connection.pending.substr(0, end), connection.number);
  connection.pending.erase(0, end);
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
    handler = handler_;
  }
  const LoopbackReply reply = handler(request);
  const bool sent = reply.bytes.empty() || SendAll(connection.socket, reply.bytes);
  return sent && !reply.close_after;
}
