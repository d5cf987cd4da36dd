// The programs of the machine that runs the tests (nginx, openssl, sh), started from a test. On
// POSIX they are the test's own children. Under Wine they are the Linux programs of the machine
// that hosts Wine, which a Windows program can start but not wait for: a run ends by writing its
// exit status to a file, and a background program is known by the process id it writes.

#pragma once

#include <string>
#include <vector>

// The first of the programs, by its path on the host, that is there to run; empty when none is.
std::string FindHostProgram(const std::vector<std::string>& candidates);
// A path as the host's programs name it (the same path on POSIX).
std::string HostPath(const std::string& path);
// Runs the program (its host path first) with the arguments, its output thrown away, and waits
// up to a minute for it; true when it ended with status 0.
bool RunHostProgram(const std::vector<std::string>& arguments);
// True when the test program runs under Wine.
bool RunningUnderWine();

// A program running in the background until Stop or the object's end. Under Wine, where a test
// that dies cannot end it, it also ends by itself after fifteen minutes.
class HostProcess {
 public:
  HostProcess() = default;
  ~HostProcess() { Stop(); }
  HostProcess(const HostProcess&) = delete;
  HostProcess& operator=(const HostProcess&) = delete;

  // Starts the arguments' program with its standard error going to the file; false when it
  // could not be started.
  bool Start(const std::vector<std::string>& arguments, const std::string& error_file);
  bool IsRunning();
  void Stop();

 private:
  long long id_ = -1;
  std::string id_file_;
};
