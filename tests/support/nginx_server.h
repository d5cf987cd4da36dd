// A web server for the tests: Debian's nginx started on a free loopback port with its own prefix
// and configuration, serving a folder of files over HTTP or HTTPS, and stopped when the object
// goes. Each request is logged with the server's connection number, so that tests can count
// requests and see connections shared.

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/host_programs.h"
#include "support/loopback_socket.h"
#include "support/scratch_folder.h"

struct NginxOptions {
  // HTTPS with this certificate and key when both are given.
  std::string certificate_file;
  std::string key_file;
  // Asks every client for a certificate signed by this authority and answers 403 without one.
  std::string client_authority_file;
};

struct AccessLogLine {
  uint64_t connection = 0;
  std::string method;
  std::string uri;
  std::string range;  // the request's Range header, "-" when absent
  int status = 0;
  uint64_t body_bytes = 0;
};

class NginxServer {
 public:
  // The nginx program, or empty when it is not installed.
  static std::string FindProgram();

  explicit NginxServer(const NginxOptions& options = {});
  ~NginxServer();
  NginxServer(const NginxServer&) = delete;
  NginxServer& operator=(const NginxServer&) = delete;

  // False, with the reason in Error(), when the server did not come up.
  bool IsRunning() const { return running_; }
  const std::string& Error() const { return error_; }
  uint16_t Port() const { return port_; }
  // "http://127.0.0.1:port" or "https://...".
  std::string BaseUrl() const;
  // Puts a file in the served folder, under the path "/" + name.
  bool AddFile(const std::string& name, const std::string& bytes) const;
  // nginx writes a request's line just after its answer, so a client may be a moment ahead:
  // this waits up to two seconds for at least the given number of lines, and a moment more for
  // any beyond it.
  std::vector<AccessLogLine> ReadAccessLog(size_t at_least = 0) const;
  // The server's own messages, for failure reports.
  std::string ReadErrorLog() const;

 private:
  std::vector<AccessLogLine> ParseAccessLog() const;
  bool WriteConfiguration(const NginxOptions& options);
  bool Start(const std::string& program);
  void Stop();

  ScratchFolder prefix_;
  bool secure_ = false;
  uint16_t port_ = 0;
  HostProcess process_;
  bool running_ = false;
  std::string error_;
};

// Keeps the tests' traffic off any proxy of the environment: 127.0.0.1 is reached directly.
void BypassProxiesForLoopback();
