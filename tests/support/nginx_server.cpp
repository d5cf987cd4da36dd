/*
 * Runs a private nginx on a loopback port for the tests and reads back what it logged. The
 * constructor does all the work in order: it finds the program, takes a port, writes a
 * configuration into a temporary folder and waits until the port answers. The first step that
 * fails leaves its reason in error_ and the rest are skipped. Files added under html are served
 * from the root, and each request becomes a line in access.log that ReadAccessLog turns into
 * fields.
 */
#include "support/nginx_server.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

constexpr auto kStartTimeout = std::chrono::seconds(10);
constexpr auto kPollInterval = std::chrono::milliseconds(20);
constexpr auto kLogTimeout = std::chrono::seconds(2);

// An empty field between separators is kept, but one after the last separator is not: "a||b" gives
// three fields, "a|" gives one.
std::vector<std::string> SplitFields(const std::string& line, char separator) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream stream(line);
  while (std::getline(stream, field, separator)) fields.push_back(field);
  return fields;
}

}  // namespace

// Changes the environment of the whole test process and of programs it starts later. Both
// spellings are set because clients differ in which one they read.
void BypassProxiesForLoopback() {
  setenv("no_proxy", "127.0.0.1,localhost", 1);
  setenv("NO_PROXY", "127.0.0.1,localhost", 1);
}

std::string NginxServer::FindProgram() {
  return FindHostProgram({"/usr/sbin/nginx", "/usr/local/sbin/nginx", "/usr/bin/nginx"});
}

NginxServer::NginxServer(const NginxOptions& options) {
  BypassProxiesForLoopback();
  const std::string program = FindProgram();
  if (program.empty()) {
    error_ = "nginx is not installed";
  } else if (!prefix_.IsValid()) {
    // The port is chosen before the configuration is written, as the listen line contains it.
    error_ = "no temporary folder";
  } else if ((port_ = FreeLoopbackPort()) == 0) {
    error_ = "no free loopback port";
  } else if (WriteConfiguration(options)) {
    Start(program);
  }
}

// The body runs before the members are destroyed, so nginx has been stopped by the time prefix_
// goes.
NginxServer::~NginxServer() { Stop(); }

std::string NginxServer::BaseUrl() const {
  return std::string(secure_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

bool NginxServer::AddFile(const std::string& name, const std::string& bytes) const {
  return prefix_.Write("html/" + name, bytes);
}

bool NginxServer::WriteConfiguration(const NginxOptions& options) {
  // TLS needs both files; with only one of them the server speaks plain HTTP, and BaseUrl follows.
  secure_ = !options.certificate_file.empty() && !options.key_file.empty();
  const std::string root = HostPath(prefix_.Path());
  // If nginx went into the background, the process started here would end at once and Start would
  // report it as stopped.
  std::ostringstream config;
  // One process that keeps the identity it was started with, in the foreground.
  config << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
         << "pid " << root << "/nginx.pid;\nerror_log " << root << "/error.log;\n"
         << "events { worker_connections 64; }\n"
         << "http {\n"
         << "  log_format qvx '$connection|$request_method|$request_uri|$http_range|$status|"
            "$body_bytes_sent';\n"
         << "  access_log " << root << "/access.log qvx;\n";
  // The built-in places for these folders may not be writable for the user who runs the tests.
  for (const char* temp : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"}) {
    config << "  " << temp << "_temp_path " << root << "/temp_" << temp << ";\n";
  }
  config << "  default_type application/octet-stream;\n"
         << "  keepalive_timeout 60s;\n  keepalive_requests 10000;\n"
         << "  server {\n    listen 127.0.0.1:" << port_ << (secure_ ? " ssl" : "") << ";\n"
         << "    root " << root << "/html;\n";
  if (secure_) {
    config << "    ssl_certificate " << HostPath(options.certificate_file) << ";\n"
           << "    ssl_certificate_key " << HostPath(options.key_file) << ";\n";
  }
  if (secure_ && !options.client_authority_file.empty()) {
    // The certificate is checked here rather than in the handshake, so that a refused one
    // answers 403 as an application server would.
    config << "    ssl_client_certificate " << HostPath(options.client_authority_file) << ";\n"
           << "    ssl_verify_client optional_no_ca;\n"
           << "    location / { if ($ssl_client_verify != SUCCESS) { return 403; } }\n";
  }
  config << "  }\n}\n";
  if (!prefix_.Write("nginx.conf", config.str()) || !prefix_.Write("html/.keep", "")) {
    error_ = "cannot write the configuration";
    return false;
  }
  return true;
}

bool NginxServer::Start(const std::string& program) {
  const std::string root = HostPath(prefix_.Path());
  // With -e, errors met before the configuration is read go to the same log, where ReadErrorLog
  // finds them.
  if (!process_.Start({program, "-p", root, "-c", root + "/nginx.conf", "-e", root + "/error.log"},
                      prefix_ / "stderr.log")) {
    error_ = "nginx could not be started";
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    // An answering port is the sign of readiness, since a running process may not be listening
    // yet.
    if (CanConnectToLoopback(port_)) return running_ = true;
    // An early end, as after a refused configuration, is reported at once instead of after the
    // full ten seconds.
    if (!process_.IsRunning()) {
      error_ = "nginx stopped: " + ReadErrorLog();
      return false;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  error_ = "nginx did not start in time";
  Stop();
  return false;
}

void NginxServer::Stop() {
  process_.Stop();
  running_ = false;
}

std::vector<AccessLogLine> NginxServer::ReadAccessLog(size_t at_least) const {
  const auto deadline = std::chrono::steady_clock::now() + kLogTimeout;
  std::vector<AccessLogLine> lines = ParseAccessLog();
  // nginx logs a request when it has finished with it, which can be after the client has the whole
  // answer. When time runs out, the lines found so far are returned.
  while (lines.size() < at_least && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(kPollInterval);
    lines = ParseAccessLog();
  }
  // One more look after a pause, so that requests beyond the expected number are seen too. With
  // at_least 0 the log is read once, without waiting.
  if (at_least > 0) {
    std::this_thread::sleep_for(kPollInterval);
    lines = ParseAccessLog();
  }
  return lines;
}

std::vector<AccessLogLine> NginxServer::ParseAccessLog() const {
  std::vector<AccessLogLine> lines;
  std::ifstream log(prefix_ / "access.log");
  std::string text;
  while (std::getline(log, text)) {
    const auto fields = SplitFields(text, '|');
    // Six fields, in the order of the log_format above. A line cut short, or one with a bar in its
    // address, has another count and is left out.
    if (fields.size() != 6) continue;
    AccessLogLine line;
    line.connection = std::strtoull(fields[0].c_str(), nullptr, 10);
    line.method = fields[1];
    line.uri = fields[2];
    // nginx writes "-" for a request that had no Range header.
    line.range = fields[3];
    line.status = std::atoi(fields[4].c_str());
    line.body_bytes = std::strtoull(fields[5].c_str(), nullptr, 10);
    lines.push_back(line);
  }
  return lines;
}

std::string NginxServer::ReadErrorLog() const {
  std::ifstream log(prefix_ / "error.log");
  std::ostringstream text;
  text << log.rdbuf();
  return text.str();
}
