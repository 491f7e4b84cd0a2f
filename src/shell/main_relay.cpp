// gurdo-relay: the relay of game rooms on its own, for a host that is
// always on. Rooms are made by a connection to /new (the relay gives it a
// random code and makes it the host) or named with --code at the start;
// behind a proxy, --name begins every code with the relay's name.
#include <sched.h>
#include <signal.h>

#include <charconv>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>

#include "online/lws/relay_server.h"
#include "online/protocol/room_address.h"

namespace {

// Set once the relay has started and before the handlers are installed. A signal handler is passed
// nothing but the signal's number, so it can reach the relay, a local of main, only through this
// pointer.
RelayServer* running_relay = nullptr;

// The first signal lets every room's devices know; a second ends at once.
void GoAwayOnSignal(int /*signal*/) {
  if (running_relay != nullptr) running_relay->GoAway();
}

// The cores this process may run on.
int Cores() {
  // The affinity mask is counted, not the machine's processors: started under taskset with two
  // cores of sixteen, the relay gets 2 threads by default. When the call fails or the mask is
  // empty the answer is 1, so the result is never below one thread.
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  return 1;
}

// The defaults in brackets are plain text, not read from RelayOptions, so a default changed there
// or in main has to be changed here by hand as well.
const char kUsage[] =
    "Usage: gurdo-relay [OPTION]...\n"
    "The relay of gurdo's game rooms: devices join at ws://HOST:PORT/CODE.\n"
    "\n"
    "  --port PORT            listen on PORT (7681)\n"
    "  --interface ADDRESS    listen on this address only\n"
    "  --code CODE            a room with this code from the start (repeatable)\n"
    "  --name NAME            behind a proxy: the relay's name, which begins\n"
    "                         each of its codes (NAME-CODE) for the proxy to route by\n"
    "  --no-new-rooms         no rooms made by connections to /new\n"
    "  --threads N            threads serving rooms (the machine's cores)\n"
    "  --max-rooms N          rooms at most (256)\n"
    "  --joins-per-minute N   joins from one address a minute at most (30)\n"
    "  --joins-at-once N      room connections from one address at most (8)\n"
    "  --max-connections N    connections at once at most, of every kind (4500)\n"
    "  --connections-per-address N  connections from one address at once (16)\n"
    "  --connections-per-second N   new connections from one address a second (8),\n"
    "                         after a burst of four times as many\n"
    "  --http-seconds N       a connection not in a room is closed after N s (30)\n"
    "  --new-rooms-per-address N  rooms made by /new one address hosts at once (2)\n"
    "  --new-rooms-per-minute N   rooms made by /new a minute, in all (60)\n"
    "  --failed-joins-per-minute N  joins with a wrong code a minute, in all (120)\n"
    "  --lone-host-seconds N  a room with its host alone and no game stops (300)\n"
    "  --control-bytes N      a room connection's bytes a second besides messages (1024)\n"
    "  --queue-seconds N      seconds of ticks a room connection leaves unread past its history (10)\n"
    "  --origin NAME          a page may join from NAME or NAME:PORT (repeatable;\n"
    "                         default: this machine's addresses and host name)\n"
    "  --log FILE             write the first room's log to FILE\n"
    "  --site DIR             serve the page's site from DIR beside the rooms\n"
    "  --certificate FILE     with --key: serve wss:// with this certificate\n"
    "  --key FILE             the certificate's private key\n"
    "  --metrics ADDRESS:PORT  answer GET /metrics and /health there (off)\n"
    "  --help                 show this help and leave\n"
    "\n"
    "man 8 gurdo-relay tells more.\n";

// The shortest code --code takes: a named room can be guessed only from
// its name's length.
constexpr size_t kMinNamedCodeLength = 8;

// True only when the whole of text is one decimal number from 1 up to the largest int. "12x" stops
// before the end, "+5" and " 5" do not parse, "-5" and "0" parse but are not above 0, and a number
// too large gives an error. value may already be overwritten when the answer is false ("12x"
// leaves 12 in it), so a caller must not go on with it; main returns at once.
bool Count(const std::string& text, int& value) {
  const auto [end, result] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && result == std::errc{} && end == text.data() + text.size() && value > 0;
}

// Gives back the exit status, so that main can report and leave in one statement. 2 stands for a
// command line that is refused; a relay that cannot start ends with 1 instead.
int Refuse(const std::string& why) {
  std::cerr << "gurdo-relay: " << why << " (gurdo-relay --help lists the options)\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  RelayOptions options;
  // The settings this program chooses for itself go in before the options are read, so that an
  // option given overrides them. What is set neither here nor by an option keeps the value
  // RelayOptions starts with.
  options.port = kDefaultRelayPort;
  options.rooms_on_demand = true;
  options.threads = Cores();
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    // Acts when its turn comes: a bad option before it is refused first, and whatever follows it
    // is not looked at.
    if (word == "--help") {
      std::cout << kUsage;
      return 0;
    }
    if (word == "--no-new-rooms") {
      options.rooms_on_demand = false;
      continue;
    }
    // From here on a word needs a value after it, so an option without one has to be handled above
    // this line. The next word is taken whatever it looks like: in "--port --help" the value is
    // "--help", which Count then refuses.
    if (i + 1 >= argc) return Refuse("unknown option or missing argument: " + std::string(word));
    const std::string value = argv[++i];
    if (word == "--port") {
      // Count writes straight into the options and knows no upper limit, so the range is checked
      // afterwards on the stored number: 70000 passes Count and is refused here.
      if (!Count(value, options.port) || options.port > 65535) return Refuse("--port: a number from 1 to 65535");
    } else if (word == "--interface") {
      options.interface = value;
    } else if (word == "--code") {
      // ValidRoomCode alone would let shorter codes through, hence the separate length check.
      // Whether the code fits the relay's name is left until all options are read.
      if (!ValidRoomCode(value) || value.size() < kMinNamedCodeLength) {
        return Refuse("--code: a room code of gurdo-relay is 8 to 64 letters, digits, - and _");
      }
      options.codes.push_back(value);
    } else if (word == "--name") {
      if (!ValidRelayName(value)) return Refuse("--name: 1 to 16 lower-case letters and digits");
      options.name = value;
    } else if (word == "--threads") {
      if (!Count(value, options.threads) || options.threads > 1024) return Refuse("--threads: a number from 1 to 1024");
    } else if (word == "--metrics") {
      const size_t colon = value.rfind(':');
      if (colon == std::string::npos || colon == 0 || !Count(value.substr(colon + 1), options.metrics_port) ||
          options.metrics_port > 65535) {
        return Refuse("--metrics: an address and a port, as 127.0.0.1:9681");
      }
      options.metrics_interface = value.substr(0, colon);
    } else if (word == "--max-rooms") {
      if (!Count(value, options.max_rooms)) return Refuse("--max-rooms: a number above 0");
    } else if (word == "--joins-per-minute") {
      if (!Count(value, options.joins_per_minute_per_address)) return Refuse("--joins-per-minute: a number above 0");
    } else if (word == "--joins-at-once") {
      if (!Count(value, options.joins_at_once_per_address)) return Refuse("--joins-at-once: a number above 0");
    } else if (word == "--max-connections") {
      if (!Count(value, options.connections.total)) return Refuse("--max-connections: a number above 0");
    } else if (word == "--connections-per-address") {
      if (!Count(value, options.connections.per_address)) return Refuse("--connections-per-address: a number above 0");
    } else if (word == "--connections-per-second") {
      if (!Count(value, options.connections.per_second) || options.connections.per_second > 100000) {
        return Refuse("--connections-per-second: a number from 1 to 100000");
      }
      // The burst has no option of its own and follows the rate: 20 a second allows 80. The limit
      // of 100000 above keeps the product, at most 400000, well within an int.
      options.connections.burst = options.connections.per_second * 4;
    } else if (word == "--http-seconds") {
      if (!Count(value, options.http_seconds)) return Refuse("--http-seconds: a number above 0");
    } else if (word == "--new-rooms-per-address") {
      if (!Count(value, options.new_rooms_per_address)) return Refuse("--new-rooms-per-address: a number above 0");
    } else if (word == "--new-rooms-per-minute") {
      if (!Count(value, options.new_rooms_per_minute)) return Refuse("--new-rooms-per-minute: a number above 0");
    } else if (word == "--failed-joins-per-minute") {
      if (!Count(value, options.failed_joins_per_minute)) return Refuse("--failed-joins-per-minute: a number above 0");
    } else if (word == "--lone-host-seconds") {
      int seconds = 0;
      if (!Count(value, seconds)) return Refuse("--lone-host-seconds: a number above 0");
      // Widened before multiplying, since nanoseconds soon outgrow an int: 300 seconds are
      // 300000000000. Even the largest int of seconds fits in 64 bits.
      options.room.lone_host_ns = static_cast<uint64_t>(seconds) * 1000000000ull;
    } else if (word == "--queue-seconds") {
      if (!Count(value, options.queue_seconds) || options.queue_seconds > 3600) {
        return Refuse("--queue-seconds: a number from 1 to 3600");
      }
    } else if (word == "--control-bytes") {
      if (!Count(value, options.control_bytes_per_second)) return Refuse("--control-bytes: a number above 0");
    } else if (word == "--origin") {
      if (value.empty() || value.size() > 260) return Refuse("--origin: a host name or address, and a port if need be");
      options.served_names.push_back(value);
    } else if (word == "--log") {
      options.log_path = value;
    } else if (word == "--site") {
      options.site_dir = value;
    } else if (word == "--certificate") {
      options.certificate_path = value;
    } else if (word == "--key") {
      options.key_path = value;
    } else {
      return Refuse("unknown option " + std::string(word));
    }
  }
  // A named relay's rooms are routed to it by their codes: each begins
  // with its name, and the name is no part of what is guessed.
  for (const std::string& code : options.codes) {
    // Checked after the loop because --code may stand before --name. With the name "eu" a code
    // needs 2 + 1 + 8 = 11 characters: "eu-abcdefgh" passes, while "eu-abcdefg" is refused
    // although its 10 were enough above.
    if (options.name.empty()) continue;
    if (RelayOfCode(code) != options.name || code.size() < options.name.size() + 1 + kMinNamedCodeLength) {
      return Refuse("--code: a room of the relay named " + options.name + " is " + options.name +
                    "- and 8 or more letters, digits, - and _");
    }
  }
  // True when exactly one of the two is given; both or neither is fine.
  if (options.certificate_path.empty() != options.key_path.empty()) {
    return Refuse("--certificate and --key go together");
  }
  // The room's log cut by a file-size limit is a write that fails, as on
  // a full disk, not the end of the relay.
  signal(SIGXFSZ, SIG_IGN);
  const int wanted_connections = options.connections.total;
  RelayServer relay;
  std::string error;
  if (!relay.Start(options, error)) {
    std::cerr << "gurdo-relay: " << error << '\n';
    return 1;
  }
  running_relay = &relay;
  struct sigaction action;
  // Zeroed flags leave the handler in place after it has run, which the second signal relies on.
  std::memset(&action, 0, sizeof action);
  action.sa_handler = GoAwayOnSignal;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // Writing to a connection the other side has closed then fails with EPIPE, where the default
  // action would end the whole relay and every room with it.
  signal(SIGPIPE, SIG_IGN);
  // Only a warning: the relay goes on with the lower number.
  if (relay.MaxConnections() < wanted_connections) {
    std::cerr << "gurdo-relay: the limit of open files allows " << relay.MaxConnections()
              << " connections at once, not " << wanted_connections << std::endl;
  }
  std::cerr << "gurdo-relay: listening on port " << relay.Port() << ", " << relay.Threads()
            << (relay.Threads() == 1 ? " thread" : " threads")
            << (options.name.empty() ? "" : ", its rooms' codes beginning " + options.name + "-") << std::endl;
  if (options.metrics_port > 0) {
    std::cerr << "gurdo-relay: metrics and health on " << options.metrics_interface << ':' << options.metrics_port
              << std::endl;
  }
  relay.Run();
  return 0;
}
