// The devices of a game room for the end-to-end tests: the real program in
// private tmux sessions on loopback, each in a folder of its own with its
// log, its standard error, its exit status and its process id, so that a
// device can be dropped as a crash or a lost network would drop it.
#pragma once

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "terminal/tmux_session.h"

// A port that was free a moment ago.
inline int FreeLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  close(fd);
  return ntohs(address.sin_port);
}

// True when something listens on the loopback port.
inline bool LoopbackListening(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return connected;
}

class OnlineDevices {
 public:
  OnlineDevices() {
    char pattern[] = "/tmp/gurdo-devices-XXXXXX";
    dir_ = mkdtemp(pattern);
  }
  ~OnlineDevices() {
    for (auto& device : devices_) device->Stop();
    std::filesystem::remove_all(dir_);
  }

  // Device n (0 first) runs gurdo with `arguments`, its log in dir/logN,
  // its user's runtime folder (its seat's token) its own, or that of the
  // device it starts again.
  bool Launch(const std::string& arguments, std::string& why_not, int again_of = -1) {
    const int n = static_cast<int>(devices_.size());
    const std::string folder = Folder(n);
    std::filesystem::create_directory(folder);
    const std::string runtime = Folder(again_of >= 0 ? again_of : n) + "/runtime";
    std::filesystem::create_directory(runtime);
    std::ofstream script(folder + "/run.sh");
    script << "cd " << folder << "\n"
           << "XDG_RUNTIME_DIR=" << runtime << " LC_ALL=C.UTF-8 SDL_AUDIODRIVER=dummy sh -c 'echo $$ > pid; exec \"$0\" \"$@\"' " << GURDO_PATH << " "
           << arguments << " --record ../log" << n << " 2> stderr.txt\n"
           << "echo $? > exit.code\n"
           << "exec sleep 120\n";
    script.close();
    devices_.push_back(std::make_unique<TmuxSession>());
    return devices_.back()->Start("sh " + folder + "/run.sh", why_not);
  }

  // A device launched and at its menu; false with what went wrong if not.
  bool LaunchToMenu(const std::string& arguments, std::string& failure) {
    if (!Launch(arguments, failure)) return false;
    const int n = Count() - 1;
    if (WaitUntil([&] { return Shows(n, "HIGH:"); })) return true;
    failure = "device " + std::to_string(n) + " shows no menu:\n" + devices_[n]->Capture();
    return false;
  }

  // The program of device n ends at once, its connection with it.
  void Drop(int n) {
    const int pid = std::atoi(ReadFileText(Folder(n) + "/pid").c_str());
    if (pid > 0) kill(pid, SIGKILL);
  }

  TmuxSession& operator[](int n) { return *devices_[n]; }
  int Count() const { return static_cast<int>(devices_.size()); }
  bool Shows(int n, const std::string& text) { return devices_[n]->Capture().find(text) != std::string::npos; }
  bool AllShow(const std::vector<int>& devices, const std::string& text) {
    for (const int n : devices) {
      if (!Shows(n, text)) return false;
    }
    return true;
  }
  // The device's exit status once it has ended ("" before), standard error
  // and log.
  std::string ExitCode(int n) { return ReadFileText(Folder(n) + "/exit.code"); }
  std::string Stderr(int n) { return ReadFileText(Folder(n) + "/stderr.txt"); }
  std::string Log(int n) { return ReadFileText(dir_ + "/log" + std::to_string(n)); }
  const std::string& Dir() const { return dir_; }
  std::string Folder(int n) const { return dir_ + "/device" + std::to_string(n); }

 private:
  std::string dir_;
  std::vector<std::unique_ptr<TmuxSession>> devices_;
};
