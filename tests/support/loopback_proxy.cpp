/*
 * Accepts clients on one thread and serves each on a thread of its own. Serve reads the first
 * request head, logs it and either answers with an error page or connects to a loopback server and
 * hands both sockets to Relay. Relay copies bytes in both directions until a side closes or the
 * proxy stops. The threads share the request log under a mutex and see the stop flag between short
 * waits.
 */
#include "support/loopback_proxy.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

constexpr int kPollMilliseconds = 20;
constexpr size_t kMaxHeadBytes = 64 * 1024;

// The port of "127.0.0.1:PORT" or "http://127.0.0.1:PORT/...", 0 for any other host.
uint16_t LoopbackPort(std::string_view target) {
  if (target.starts_with("http://")) target.remove_prefix(7);
  constexpr std::string_view kHost = "127.0.0.1:";
  if (!target.starts_with(kHost)) return 0;
  return static_cast<uint16_t>(std::atoi(std::string(target.substr(kHost.size())).c_str()));
}

std::string Page(int status, const std::string& text) {
  const std::string body = "<html><body>" + text + "</body></html>";
  return "HTTP/1.1 " + std::to_string(status) + " " + text +
         "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
         body;
}

}  // namespace

LoopbackProxy::LoopbackProxy(bool refuse) : refuse_(refuse) {
  listener_ = ListenOnLoopback(port_, kSecondLoopbackAddress);
  if (listener_ != kNoSocket) thread_ = std::thread([this] { Accept(); });
}

LoopbackProxy::~LoopbackProxy() {
  stop_ = true;
  // The accepting thread is joined first because it alone adds to connections_. After that the
  // list no longer changes and can be walked without a lock.
  if (thread_.joinable()) thread_.join();
  for (std::thread& connection : connections_) connection.join();
  CloseSocket(listener_);
}

std::string LoopbackProxy::Address() const { return "127.0.0.2:" + std::to_string(port_); }

std::vector<std::string> LoopbackProxy::RequestLines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

void LoopbackProxy::Log(const std::string& line) {
  std::lock_guard lock(mutex_);
  lines_.push_back(line);
}

void LoopbackProxy::Accept() {
  while (!stop_) {
    if (!WaitReadable({listener_}, kPollMilliseconds)[0]) continue;
    const SocketHandle client = AcceptConnection(listener_);
    if (client == kNoSocket) continue;
    // The socket is captured by value and closed by the thread that serves it, on whichever path
    // Serve returns.
    connections_.emplace_back([this, client] {
      Serve(client);
      CloseSocket(client);
    });
  }
}

void LoopbackProxy::Serve(SocketHandle client) {
  std::string pending;
  char chunk[4096];
  // Declared outside the loop, since the CONNECT branch needs the end of the head later.
  size_t end;
  while ((end = pending.find("\r\n\r\n")) == std::string::npos) {
    if (stop_ || pending.size() > kMaxHeadBytes) return;
    if (!WaitReadable({client}, kPollMilliseconds)[0]) continue;
    const int64_t count = ReceiveBytes(client, chunk, sizeof chunk);
    if (count <= 0) return;
    pending.append(chunk, static_cast<size_t>(count));
  }
  const std::string line = pending.substr(0, pending.find("\r\n"));
  // Logged before the decision, so refused and unreachable requests appear in the log too.
  Log(line);
  if (refuse_) {
    SendAllBytes(client, Page(403, "Proxy refuses"));
    return;
  }
  const size_t space = line.find(' ');
  const std::string method = line.substr(0, space);
  const std::string target = line.substr(space + 1, line.find(' ', space + 1) - space - 1);
  const uint16_t port = LoopbackPort(target);
  // Only servers on this machine's loopback are reached.
  const SocketHandle server = port == 0 ? kNoSocket : ConnectToLoopback(port);
  if (server == kNoSocket) {
    SendAllBytes(client, Page(502, "No such server"));
    return;
  }
  if (method == "CONNECT") {
    // The CONNECT head was meant for the proxy and is dropped. Bytes that came after it already
    // belong to the tunnel and are passed on.
    pending.erase(0, end + 4);
    if (SendAllBytes(client, "HTTP/1.1 200 Connection established\r\n\r\n")) {
      Relay(client, server, pending, false);
    }
  } else {
    // Servers take the absolute form as it is; the logging goes on for the requests after it.
    Relay(client, server, pending, true);
  }
  CloseSocket(server);
}

void LoopbackProxy::Relay(SocketHandle client, SocketHandle server, std::string pending,
                          bool log_requests) {
  // Serve has logged the first request already, so Relay skips that one.
  bool first = true;
  std::string head;  // the start of a request not yet logged
  char chunk[16384];
  while (!stop_) {
    if (!pending.empty()) {
      if (log_requests) {
        // Requests without bodies, one after another: each head ends with an empty line.
        head += pending;
        size_t end;
        while ((end = head.find("\r\n\r\n")) != std::string::npos) {
          if (!first) Log(head.substr(0, head.find("\r\n")));
          first = false;
          head.erase(0, end + 4);
        }
      }
      if (!SendAllBytes(server, pending)) return;
      pending.clear();
    }
    const std::vector<bool> ready = WaitReadable({client, server}, kPollMilliseconds);
    if (ready[0]) {
      const int64_t count = ReceiveBytes(client, chunk, sizeof chunk);
      if (count <= 0) return;
      // Only stored here and sent at the top of the next round, which leaves `chunk` free for the
      // server's bytes below.
      pending.assign(chunk, static_cast<size_t>(count));
    }
    if (ready[1]) {
      const int64_t count = ReceiveBytes(server, chunk, sizeof chunk);
      if (count <= 0) return;
      // Counted before the client can have them.
      relayed_ += static_cast<uint64_t>(count);
      if (!SendAllBytes(client, std::string_view(chunk, static_cast<size_t>(count)))) return;
    }
  }
}
