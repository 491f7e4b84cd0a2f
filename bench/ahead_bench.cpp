// The benchmark's harness for keys in a four-player game: runs the program
// (one lone device, or the four devices of a room) each in a tmux session
// of its own, types every seat's aim key (now and then its fire key) on the
// seat's own device, and times each aim key until each device's picture
// shows the seat's aim turned to the next symbol on its panel.
//
//   gurdo_ahead_bench --sim GURDO_SIM [--seconds S] [--lone] [--log RELAY_LOG]
//                     --device DIR 'SHELL COMMAND' ...
// Each device's command runs in its folder DIR, with its standard error in
// DIR/stderr.txt. The devices start in order, each once the one before
// shows its menu; the first is the host, which starts the game. --lone: one
// device, every seat typed on it. With --log, the room's log (the relay's)
// is played by gurdo-sim to the question that ends the game and compared
// with every device's picture at it.
//
// Each panel's aim symbol is read from the pane through one tmux control
// client a device (no process is started for a look); the symbols' pictures
// on each panel are learnt from gurdo-sim first, so the harness knows no font.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "../tests/terminal/sim_screen.h"
#include "../tests/terminal/tmux_session.h"
#include "process_figures.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kTickMs = 1000.0 * 65536.0 / 1193182.0;  // the PC clock's tick
constexpr int kSeats = 4;
constexpr double kKeyTimeoutMs = 1500;  // a key not shown by then was passed by
constexpr int kAimSymbols = 11;

double MsSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

// Each seat's aim symbol in a four-player game: the cells of the 40x16
// window that show it (the first of the panel's characters) and the seat's
// aim and fire keys.
struct SeatPanel {
  int column, row, width, height;
  char aim_key, fire_key;
};
const SeatPanel kPanels[kSeats] = {
    // column row width height  aim  fire
    {12,      11,  2,    3,      'c', 'b'},  // seat 1, upright (not N: it answers the question)
    {4,       0,   3,    2,      'q', 'z'},  // seat 2, turned clockwise
    {33,      14,  3,    2,      '3', '9'},  // seat 3, turned counter-clockwise
    {26,      2,   2,    3,      '7', 'r'},  // seat 4, upside down
};

// The menu keys that choose four players and contest play, as tmux names
// them and as gurdo-sim types them.
const std::vector<std::string> kStartKeys = {"Right", "Right", "Right", "Right", "Down", "Left", "Enter"};
const char kSimStartKeys[] = "{right}{right}{right}{right}{down}{left}\\r";

// A text's characters, one string of UTF-8 each.
std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  for (size_t i = 0; i < line.size();) {
    const unsigned char lead = static_cast<unsigned char>(line[i]);
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    cells.push_back(line.substr(i, length));
    i += length;
  }
  return cells;
}

// The aim cells of a seat in a window's 16 rows, as one text.
std::string AimCells(const std::vector<std::string>& window, int seat) {
  const SeatPanel& panel = kPanels[seat];
  std::string text;
  for (int row = panel.row; row < panel.row + panel.height; ++row) {
    const std::vector<std::string> cells =
        row < static_cast<int>(window.size()) ? Cells(window[static_cast<size_t>(row)]) : std::vector<std::string>{};
    for (int column = panel.column; column < panel.column + panel.width; ++column) {
      text += column < static_cast<int>(cells.size()) ? cells[static_cast<size_t>(column)] : " ";
    }
  }
  return text;
}

// The 16 rows inside the program's frame on a pane; empty without a frame.
std::vector<std::string> WindowOf(const std::string& capture) {
  std::vector<std::string> frame = Lines(TmuxSession::FrameOf(capture));
  if (frame.size() != 18) return {};
  std::vector<std::string> window;
  for (size_t row = 1; row + 1 < frame.size(); ++row) {
    const std::vector<std::string> cells = Cells(frame[row]);
    std::string inside;
    for (size_t column = 1; column + 1 < cells.size(); ++column) inside += cells[column];
    window.push_back(inside);
  }
  return window;
}

// Each seat's aim symbols as its panel shows them, in the order its aim key
// turns them: a game started in gurdo-sim, every aim key typed 11 times.
bool LearnAimPictures(const std::string& sim, std::array<std::vector<std::string>, kSeats>& pictures) {
  char pattern[] = "/tmp/gurdo-ahead-sim-XXXXXX";
  const std::string dir = mkdtemp(pattern);
  {
    std::ofstream script(dir + "/learn.script");
    script << "type " << kSimStartKeys << "\nwait 100\nscreen\n";
    for (int k = 0; k < kAimSymbols; ++k) {
      for (const SeatPanel& panel : kPanels) script << "type " << panel.aim_key << "\n";
      script << "wait 1\nscreen\n";
    }
  }
  std::string output;
  RunCommand({"sh", "-c", "cd " + dir + " && '" + sim + "' learn.script"}, &output);
  std::filesystem::remove_all(dir);
  const std::vector<std::string> lines = Lines(output);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("screen @", 0) != 0 || i + 16 >= lines.size()) continue;
    const std::vector<std::string> window(lines.begin() + static_cast<long>(i) + 1, lines.begin() + static_cast<long>(i) + 17);
    for (int seat = 0; seat < kSeats; ++seat) pictures[static_cast<size_t>(seat)].push_back(AimCells(window, seat));
  }
  for (const std::vector<std::string>& seat : pictures) {
    // Eleven symbols, all different, and the twelfth the first again.
    if (seat.size() != kAimSymbols + 1 || seat.front() != seat.back()) return false;
    std::vector<std::string> sorted(seat.begin(), seat.end() - 1);
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return false;
  }
  return true;
}

// A tmux server of its own with the device in its one pane, and a control
// client on it that types and reads the pane without a process a look.
class Terminal {
 public:
  bool Start(const std::string& dir, const std::string& command, int number) {
    dir_ = dir;
    socket_ = "gurdo-ahead-" + std::to_string(getpid()) + "-" + std::to_string(number);
    std::ofstream(dir + "/run.sh") << "cd " << dir << "\n"
                                   << "LC_ALL=C.UTF-8 SDL_AUDIODRIVER=dummy " << command << " 2> stderr.txt\n"
                                   << "echo $? > exit.code\nexec sleep 600\n";
    if (RunCommand({"tmux", "-L", socket_, "-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", "25", "-s", "main",
                    "sh " + dir + "/run.sh", ";", "set", "-s", "escape-time", "10"}) != 0) {
      return false;
    }
    int to_tmux[2], from_tmux[2];
    if (pipe2(to_tmux, O_CLOEXEC) != 0 || pipe2(from_tmux, O_CLOEXEC) != 0) return false;
    client_ = fork();
    if (client_ == 0) {
      dup2(to_tmux[0], STDIN_FILENO);
      dup2(from_tmux[1], STDOUT_FILENO);
      execlp("tmux", "tmux", "-L", socket_.c_str(), "-C", "attach", "-t", "main", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(to_tmux[0]);
    close(from_tmux[1]);
    in_ = to_tmux[1];
    out_ = from_tmux[0];
    Read();  // the attach's own answer
    Command("refresh-client -f no-output");
    return client_ > 0;
  }
  // The control client leaves at the end of its input (what it still
  // writes is read to its end, so it never waits on a full pipe), then the
  // server goes with the pane.
  void Stop() {
    if (in_ >= 0) close(in_);
    if (out_ >= 0) {
      char chunk[65536];
      while (read(out_, chunk, sizeof chunk) > 0) {
      }
      close(out_);
    }
    in_ = out_ = -1;
    if (client_ > 0) waitpid(client_, nullptr, 0);
    client_ = -1;
    if (socket_.empty()) return;
    RunCommand({"tmux", "-L", socket_, "kill-server"});
    // The server may leave its socket behind.
    const char* tmpdir = std::getenv("TMUX_TMPDIR");
    unlink((std::string(tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp") + "/tmux-" + std::to_string(getuid()) +
            "/" + socket_).c_str());
    socket_.clear();
  }

  // Commands go out at once; their answers come back in order.
  void Send(const std::string& command) {
    const std::string line = command + "\n";
    if (write(in_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) std::perror("tmux control");
  }
  std::string Read() {
    std::string answer;
    bool inside = false;
    for (;;) {
      const size_t end = buffer_.find('\n');
      if (end == std::string::npos) {
        char chunk[65536];
        const ssize_t count = read(out_, chunk, sizeof chunk);
        if (count <= 0) return answer;
        buffer_.append(chunk, static_cast<size_t>(count));
        continue;
      }
      const std::string line = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      if (!inside) {
        inside = line.rfind("%begin ", 0) == 0;  // notifications between answers are passed by
      } else if (line.rfind("%end ", 0) == 0 || line.rfind("%error ", 0) == 0) {
        return answer;
      } else {
        answer += line + "\n";
      }
    }
  }
  std::string Command(const std::string& command) {
    Send(command);
    return Read();
  }
  void Type(const std::string& key) { Command("send-keys -t main " + key); }
  std::string Capture() { return Command("capture-pane -p -t main"); }
  bool Shows(const std::string& text) { return Capture().find(text) != std::string::npos; }

  std::string File(const std::string& name) const { return ReadFileText(dir_ + "/" + name); }

 private:
  std::string dir_, socket_;
  pid_t client_ = -1;
  int in_ = -1, out_ = -1;
  std::string buffer_;
};

bool WaitFor(Terminal& terminal, const std::string& text, double timeout_ms) {
  const auto start = Clock::now();
  while (MsSince(start) < timeout_ms) {
    if (terminal.Shows(text)) return true;
    usleep(20000);
  }
  return false;
}

// A seat's aim key on its way: when it was typed, what each device should
// show once it is in, and when each did.
struct KeyInFlight {
  bool open = false;
  Clock::time_point sent;
  std::string expected;
  std::vector<double> shown_ms;  // -1 until shown
};

struct SeatPlay {
  int device = 0;  // where the seat's keys are typed
  KeyInFlight key;
  Clock::time_point next_key;
  int keys_typed = 0;
  int keys_unseen = 0;
  std::vector<std::vector<double>> shown_ms;  // [device]: each key's time to its picture
};

using AimPictures = std::array<std::vector<std::string>, kSeats>;

// The picture after `shown` in the seat's turn of symbols; none when
// `shown` is no aim symbol (a stage's label, a hit's score, the results).
std::optional<std::string> NextPicture(const AimPictures& pictures, int seat, const std::string& shown) {
  const std::vector<std::string>& cycle = pictures[static_cast<size_t>(seat)];
  const auto at = std::find(cycle.begin(), cycle.end() - 1, shown);
  if (at == cycle.end() - 1) return std::nullopt;
  return *(at + 1);
}

// Pauses of any length between one and four ticks: keys land at every
// phase of the devices' ticks.
Clock::time_point PauseFromNow() {
  static uint32_t random = 12345;
  random = random * 1103515245u + 12345u;
  const double ticks = 1 + 3 * static_cast<double>(random >> 8) / static_cast<double>(1u << 24);
  return Clock::now() + std::chrono::microseconds(static_cast<int64_t>(ticks * kTickMs * 1000));
}

// One look at a seat with a key on its way: the devices that show it now
// are timed; once all have, or it is too late, the seat pauses for its next.
void LookAtKey(SeatPlay& seat, int s, const std::vector<std::vector<std::string>>& windows, Clock::time_point seen_at) {
  bool all = true;
  for (size_t n = 0; n < windows.size(); ++n) {
    if (seat.key.shown_ms[n] < 0 && !windows[n].empty() && AimCells(windows[n], s) == seat.key.expected) {
      seat.key.shown_ms[n] = std::chrono::duration<double, std::milli>(seen_at - seat.key.sent).count();
    }
    all = all && seat.key.shown_ms[n] >= 0;
  }
  if (!all && MsSince(seat.key.sent) <= kKeyTimeoutMs) return;
  if (all) {
    for (size_t n = 0; n < windows.size(); ++n) seat.shown_ms[n].push_back(seat.key.shown_ms[n]);
  } else {
    ++seat.keys_unseen;
  }
  seat.key.open = false;
  seat.next_key = PauseFromNow();
}

// A seat's next key, once every device shows its aim as the same symbol:
// an aim key, timed, or every fifth time its fire key, untimed.
void TypeKey(SeatPlay& seat, int s, const std::vector<std::vector<std::string>>& windows, const AimPictures& pictures,
             Terminal& own) {
  std::optional<std::string> expected;
  for (const std::vector<std::string>& window : windows) {
    const std::optional<std::string> next = window.empty() ? std::nullopt : NextPicture(pictures, s, AimCells(window, s));
    if (!next || (expected && *next != *expected)) return;
    expected = next;
  }
  ++seat.keys_typed;
  if (seat.keys_typed % 5 == 0) {
    own.Type(std::string(1, kPanels[s].fire_key));
    seat.next_key = PauseFromNow();
    return;
  }
  seat.key.open = true;
  seat.key.expected = *expected;
  seat.key.shown_ms.assign(windows.size(), -1);
  seat.key.sent = Clock::now();
  own.Type(std::string(1, kPanels[s].aim_key));
}

// The typing for `seconds`: each round looks at every pane once, times the
// keys on their way and types those due; a game that ends starts again (Y
// at the host's question). The time from one look to the next in look_ms.
void PlayAndTime(std::vector<Terminal>& terminals, std::vector<SeatPlay>& seats, const AimPictures& pictures,
                 double seconds, std::vector<double>& look_ms) {
  const size_t devices = terminals.size();
  std::vector<std::vector<std::string>> windows(devices);
  std::vector<std::string> captures(devices);
  auto last_yes = Clock::now() - std::chrono::seconds(10);
  auto last_look = Clock::now();
  const auto start = Clock::now();
  while (MsSince(start) < seconds * 1000) {
    for (Terminal& terminal : terminals) terminal.Send("capture-pane -p -t main");
    for (size_t n = 0; n < devices; ++n) {
      captures[n] = terminals[n].Read();
      windows[n] = WindowOf(captures[n]);
    }
    const auto seen_at = Clock::now();
    look_ms.push_back(std::chrono::duration<double, std::milli>(seen_at - last_look).count());
    last_look = seen_at;
    if (captures[0].find("Try Again?(Y/N)") != std::string::npos && MsSince(last_yes) > 2000) {
      terminals[0].Type("y");
      last_yes = Clock::now();
    }
    for (int s = 0; s < kSeats; ++s) {
      SeatPlay& seat = seats[static_cast<size_t>(s)];
      if (seat.key.open) LookAtKey(seat, s, windows, seen_at);
      if (!seat.key.open && Clock::now() >= seat.next_key) {
        TypeKey(seat, s, windows, pictures, terminals[static_cast<size_t>(seat.device)]);
      }
    }
    usleep(1000);
  }
}

// The end: seats 2 to 4 spend their shots until the game ends (out of shots
// with invaders left is out, and the third seat out ends it); every
// device's picture at the question is kept (it blinks: taken while shown);
// then N, and ESC at the menu, end every device. False when the question
// did not come.
bool EndTheGame(std::vector<Terminal>& terminals, const std::vector<SeatPlay>& seats,
                std::vector<std::string>& question_pictures) {
  Terminal& host = terminals[0];
  bool question = false;
  const auto start = Clock::now();
  while (!question && MsSince(start) < 120000) {
    for (int s = 1; s < kSeats; ++s) {
      terminals[static_cast<size_t>(seats[static_cast<size_t>(s)].device)].Type(std::string(1, kPanels[s].fire_key));
    }
    usleep(40000);
    question = host.Shows("Try Again?(Y/N)");
  }
  question_pictures.assign(terminals.size(), "");
  for (size_t n = 0; n < terminals.size(); ++n) {
    const auto asked = Clock::now();
    while (MsSince(asked) < 20000 && question_pictures[n].find("Try Again?(Y/N)") == std::string::npos) {
      question_pictures[n] = TmuxSession::FrameOf(terminals[n].Capture());
      usleep(20000);
    }
  }
  host.Type("n");
  for (Terminal& terminal : terminals) WaitFor(terminal, "[ESC]/[CR]", 20000);
  host.Type("Escape");
  for (Terminal& terminal : terminals) {
    const auto asked = Clock::now();
    while (terminal.File("exit.code").empty() && MsSince(asked) < 20000) usleep(50000);
  }
  usleep(500000);  // the relay's log ends with the program's end
  return question;
}

void PrintKeyFigures(const std::vector<SeatPlay>& seats, size_t devices) {
  std::vector<double> all_own;  // the lone program's: every seat's keys together
  for (int s = 0; s < kSeats; ++s) {
    const SeatPlay& seat = seats[static_cast<size_t>(s)];
    std::printf("seat%d_keys %d\n", s + 1, seat.keys_typed);
    std::printf("seat%d_aim_keys_shown %zu\n", s + 1, seat.shown_ms[0].size());
    std::printf("seat%d_aim_keys_unseen %d\n", s + 1, seat.keys_unseen);
    for (size_t n = 0; n < devices; ++n) {
      std::printf("seat%d_on_device%zu_median_ms %.1f\n", s + 1, n + 1, Percentile(seat.shown_ms[n], 0.5));
      std::printf("seat%d_on_device%zu_p90_ms %.1f\n", s + 1, n + 1, Percentile(seat.shown_ms[n], 0.9));
    }
    const std::vector<double>& own = seat.shown_ms[static_cast<size_t>(seat.device)];
    all_own.insert(all_own.end(), own.begin(), own.end());
  }
  std::printf("own_median_ms %.1f\n", Percentile(all_own, 0.5));
  std::printf("own_p90_ms %.1f\n", Percentile(all_own, 0.9));
}

// gurdo-sim plays the room's log to the question: every device showed that
// picture there; and on to the program's end.
void CompareWithLog(const std::string& relay_log, const std::string& sim, const std::vector<std::string>& question_pictures) {
  const std::string log = ReadFileText(relay_log);
  const std::string dir = std::filesystem::path(relay_log).parent_path().string() + "/sim";
  std::filesystem::create_directories(dir);
  const size_t no = log.rfind("type n\n");
  std::ofstream(dir + "/question.script") << log.substr(0, no) << "screen\n";
  std::string question_output, end_output;
  RunCommand({"sh", "-c", "cd " + dir + " && '" + sim + "' question.script"}, &question_output);
  RunCommand({"sh", "-c", "cd " + dir + " && rm -f gurdo.cfg && '" + sim + "' '" + relay_log + "'"}, &end_output);
  const std::vector<std::string> screen = LastSimScreen(question_output);
  const bool to_end = end_output.find("exit 1") != std::string::npos;
  bool agree = no != std::string::npos && to_end;
  for (size_t n = 0; n < question_pictures.size(); ++n) {
    const bool holds = PictureHolds(Lines(question_pictures[n]), screen);
    std::printf("device%zu_shows_log %d\n", n + 1, holds ? 1 : 0);
    agree = agree && holds;
  }
  std::printf("log_plays_to_end %d\n", to_end ? 1 : 0);
  std::printf("screens_agree %d\n", agree ? 1 : 0);
}

}  // namespace

int main(int argc, char** argv) {
  std::string sim, relay_log;
  double seconds = 60;
  bool lone = false;
  std::vector<std::pair<std::string, std::string>> device_args;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--sim" && i + 1 < argc) {
      sim = std::filesystem::absolute(argv[++i]).string();  // it runs in other folders
    } else if (arg == "--seconds" && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else if (arg == "--lone") {
      lone = true;
    } else if (arg == "--log" && i + 1 < argc) {
      relay_log = argv[++i];
    } else if (arg == "--device" && i + 2 < argc) {
      device_args.emplace_back(argv[i + 1], argv[i + 2]);
      i += 2;
    } else {
      std::fprintf(stderr, "usage: gurdo_ahead_bench --sim GURDO_SIM [--seconds S] [--lone] [--log LOG] --device DIR COMMAND...\n");
      return 2;
    }
  }
  const size_t devices = device_args.size();
  if (sim.empty() || devices != (lone ? 1u : static_cast<size_t>(kSeats))) {
    std::fprintf(stderr, "gurdo_ahead_bench: gurdo-sim and one device (--lone) or four\n");
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  AimPictures pictures;
  if (!LearnAimPictures(sim, pictures)) {
    std::fprintf(stderr, "gurdo_ahead_bench: gurdo-sim's game shows no turning aim symbols where they were looked for\n");
    return 1;
  }

  std::vector<Terminal> terminals(devices);
  const auto stop_all = [&] {
    for (Terminal& terminal : terminals) terminal.Stop();
  };
  for (size_t n = 0; n < devices; ++n) {
    if (!terminals[n].Start(device_args[n].first, device_args[n].second, static_cast<int>(n + 1)) ||
        !WaitFor(terminals[n], "HIGH:", 30000)) {
      std::fprintf(stderr, "device %zu did not show its menu:\n%s%s", n + 1, terminals[n].Capture().c_str(),
                   terminals[n].File("stderr.txt").c_str());
      stop_all();
      return 1;
    }
  }
  for (const std::string& key : kStartKeys) terminals[0].Type(key);
  for (size_t n = 0; n < devices; ++n) {
    if (!WaitFor(terminals[n], "Gurdo for LX (Linux)", 30000)) {
      std::fprintf(stderr, "device %zu did not start the game:\n%s", n + 1, terminals[n].Capture().c_str());
      stop_all();
      return 1;
    }
  }

  std::vector<SeatPlay> seats(kSeats);
  for (int s = 0; s < kSeats; ++s) {
    seats[static_cast<size_t>(s)].device = lone ? 0 : s;
    seats[static_cast<size_t>(s)].shown_ms.resize(devices);
    seats[static_cast<size_t>(s)].next_key = Clock::now();
  }
  std::vector<double> look_ms;
  PlayAndTime(terminals, seats, pictures, seconds, look_ms);
  std::vector<std::string> question_pictures;
  const bool question = EndTheGame(terminals, seats, question_pictures);

  std::printf("tick_ms %.3f\n", kTickMs);
  std::printf("look_every_median_ms %.2f\n", Percentile(look_ms, 0.5));
  std::printf("look_every_p90_ms %.2f\n", Percentile(look_ms, 0.9));
  std::printf("question_reached %d\n", question ? 1 : 0);
  PrintKeyFigures(seats, devices);
  for (size_t n = 0; n < devices; ++n) {
    const std::string code = terminals[n].File("exit.code");
    std::printf("device%zu_exit_status %s\n", n + 1, code.empty() ? "none" : code.substr(0, code.find('\n')).c_str());
    // The device's own figures of running ahead, as its last words say them.
    for (const std::string& line : Lines(terminals[n].File("stderr.txt"))) {
      if (line.rfind("gurdo: running ahead: ", 0) == 0) std::printf("device%zu_ahead %s\n", n + 1, line.c_str() + 22);
    }
  }
  if (!relay_log.empty()) CompareWithLog(relay_log, sim, question_pictures);
  stop_all();
  return 0;
}
