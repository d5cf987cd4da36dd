/*
 * Runs programs as child processes by fork and exec, with their output sent away from the test's
 * own. RunHostProgram polls until its child ends or the time is up, while HostProcess keeps the id
 * and collects the child later in IsRunning or Stop.
 */
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "support/host_programs.h"

namespace {

constexpr auto kRunTimeout = std::chrono::minutes(1);
constexpr auto kPollInterval = std::chrono::milliseconds(10);

// Takes a full path first, as execv does not search PATH. _exit ends the child without running the
// exit handlers or flushing the buffers copied from the test program.
[[noreturn]] void Exec(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

}  // namespace

std::string FindHostProgram(const std::vector<std::string>& candidates) {
  for (const std::string& candidate : candidates) {
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

std::string HostPath(const std::string& path) { return path; }

bool RunningUnderWine() { return false; }

bool RunHostProgram(const std::vector<std::string>& arguments) {
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(126);
    Exec(arguments);
  }
  const auto deadline = std::chrono::steady_clock::now() + kRunTimeout;
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      // Collects the killed child, which would otherwise remain as a zombie.
      waitpid(child, &status, 0);
      return false;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool HostProcess::Start(const std::vector<std::string>& arguments, const std::string& error_file) {
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    if (!freopen(error_file.c_str(), "w", stderr) || !freopen("/dev/null", "w", stdout)) {
      _exit(126);
    }
    Exec(arguments);
  }
  // True means only that the fork worked; a program that cannot be executed ends with 127 and
  // shows in IsRunning.
  id_ = child;
  return true;
}

bool HostProcess::IsRunning() {
  if (id_ <= 0) return false;
  int status = 0;
  if (waitpid(static_cast<pid_t>(id_), &status, WNOHANG) == 0) return true;
  // The child has been collected and the system may reuse its id, so Stop must not signal it.
  id_ = -1;
  return false;
}

void HostProcess::Stop() {
  // Without this check kill would get -1, which signals every process the user may reach.
  if (id_ <= 0) return;
  kill(static_cast<pid_t>(id_), SIGTERM);
  int status = 0;
  waitpid(static_cast<pid_t>(id_), &status, 0);
  id_ = -1;
}
