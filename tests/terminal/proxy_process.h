// nginx from the system in front of the tests' relays, as its own process:
// the shipped dist/nginx/gurdo-relays.conf with the relays' loopback ports
// put in, its pid, logs and temporary files in a folder of its own, run
// unprivileged (as nobody when the tests run as root) on loopback only.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "terminal/online_devices.h"

class ProxyProcess {
 public:
  ProxyProcess() {
    char pattern[] = "/tmp/gurdo-proxy-XXXXXX";
    dir_ = mkdtemp(pattern);
  }
  ~ProxyProcess() {
    Stop();
    std::filesystem::remove_all(dir_);
  }
  ProxyProcess(const ProxyProcess&) = delete;
  ProxyProcess& operator=(const ProxyProcess&) = delete;

  // The shipped configuration with relay n's address 127.0.0.1:770n made
  // 127.0.0.1:relay_ports[n-1], listening on a free loopback port; false
  // with what went wrong when nginx does not start.
  bool Start(const std::vector<int>& relay_ports, std::string& failure) {
    std::string config = ReadFileText(GURDO_SOURCE_DIR "/dist/nginx/gurdo-relays.conf");
    port_ = FreeLoopbackPort();
    if (!ReplaceEach(config, "listen 80;", "listen 127.0.0.1:" + std::to_string(port_) + ";", 1, failure)) return false;
    for (size_t n = 0; n < relay_ports.size(); ++n) {
      // Each relay is named twice: by its name, and among those /new goes to.
      const std::string shipped = "127.0.0.1:770" + std::to_string(n + 1) + ";";
      const std::string here = "127.0.0.1:" + std::to_string(relay_ports[n]) + ";";
      const std::string shipped_server = "127.0.0.1:770" + std::to_string(n + 1) + " ";
      const std::string here_server = "127.0.0.1:" + std::to_string(relay_ports[n]) + " ";
      if (!ReplaceEach(config, shipped, here, 1, failure) ||
          !ReplaceEach(config, shipped_server, here_server, 1, failure)) {
        return false;
      }
    }
    std::ofstream(dir_ + "/gurdo-relays.conf") << config;
    std::ofstream main(dir_ + "/nginx.conf");
    main << "worker_processes 1;\n"
         << "pid " << dir_ << "/nginx.pid;\n"
         << "error_log " << dir_ << "/error.log info;\n"
         << "events { worker_connections 1024; }\n"
         << "http {\n"
         << "  access_log " << dir_ << "/access.log;\n";
    for (const char* kind : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"}) {
      main << "  " << kind << "_temp_path " << dir_ << "/" << kind << ";\n";
    }
    main << "  include " << dir_ << "/gurdo-relays.conf;\n"
         << "}\n";
    main.close();
    if (!Spawn(failure)) return false;
    if (WaitUntil([&] { return LoopbackListening(port_); })) return true;
    failure = "nginx did not listen:\n" + ReadFileText(dir_ + "/stderr.txt") + ReadFileText(dir_ + "/error.log");
    return false;
  }

  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }

  int Port() const { return port_; }
  std::string ErrorLog() const { return ReadFileText(dir_ + "/error.log"); }

 private:
  // Every `from` in the text made `to`, which must be there `times` times.
  static bool ReplaceEach(std::string& text, const std::string& from, const std::string& to, int times,
                          std::string& failure) {
    int found = 0;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
      text.replace(at, from.size(), to);
      ++found;
    }
    if (found == times) return true;
    failure = "the shipped configuration has \"" + from + "\" " + std::to_string(found) + " times, not " +
              std::to_string(times);
    return false;
  }

  // nginx in the foreground with the folder as its prefix, as nobody when
  // the tests run as root, its standard output and error in a file.
  bool Spawn(std::string& failure) {
    const passwd* nobody = geteuid() == 0 ? getpwnam("nobody") : nullptr;
    if (geteuid() == 0) {
      if (nobody == nullptr) {
        failure = "no user nobody to run nginx as";
        return false;
      }
      for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_)) {
        chown(entry.path().c_str(), nobody->pw_uid, nobody->pw_gid);
      }
      chown(dir_.c_str(), nobody->pw_uid, nobody->pw_gid);
    }
    const std::string output = dir_ + "/stderr.txt";
    const std::string error_log = dir_ + "/error.log";
    const std::string config = dir_ + "/nginx.conf";
    pid_ = fork();
    if (pid_ < 0) {
      failure = "cannot fork for nginx";
      return false;
    }
    if (pid_ == 0) {
      const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      const int none = open("/dev/null", O_RDONLY | O_CLOEXEC);
      if (out < 0 || none < 0 || dup2(none, STDIN_FILENO) < 0 || dup2(out, STDOUT_FILENO) < 0 ||
          dup2(out, STDERR_FILENO) < 0) {
        _exit(126);
      }
      if (nobody != nullptr &&
          (setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)) {
        _exit(126);
      }
      execl("/usr/sbin/nginx", "nginx", "-e", error_log.c_str(), "-p", dir_.c_str(), "-c", config.c_str(), "-g",
            "daemon off;", static_cast<char*>(nullptr));
      _exit(127);
    }
    return true;
  }

  std::string dir_;
  int port_ = 0;
  pid_t pid_ = 0;
};
