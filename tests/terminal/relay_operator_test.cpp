// What gurdo-relay's operator sees of it: the metrics and health of its
// operator's port (none on the public one), rooms spread over its threads
// and each joined on its own, and SIGTERM, which tells every room's
// devices that the relay is going away before the relay ends.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "terminal/online_devices.h"
#include "terminal/raw_websocket.h"
#include "terminal/relay_process.h"
#include "terminal/welcomed_seat.h"

namespace {

bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }
bool Welcome(const std::string& message) { return StartsWith(message, "welcome "); }

// A plain HTTP GET on loopback: the status line and the body, or empty.
struct HttpAnswer {
  std::string status;
  std::string body;
};
HttpAnswer Get(int port, const std::string& path) {
  HttpAnswer answer;
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  timeval wait{10, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string reply;
    char bytes[4096];
    for (ssize_t n; (n = recv(fd, bytes, sizeof bytes, 0)) > 0;) reply.append(bytes, static_cast<size_t>(n));
    const size_t head_end = reply.find("\r\n\r\n");
    answer.status = reply.substr(0, reply.find("\r\n"));
    if (head_end != std::string::npos) answer.body = reply.substr(head_end + 4);
  }
  close(fd);
  return answer;
}

// A sample's value in a page of metrics (NAME or NAME{LABELS}); -1 when absent.
double Sample(const std::string& page, const std::string& series) {
  const std::string start = series + " ";
  for (size_t at = 0; at < page.size();) {
    const size_t end = page.find('\n', at);
    const std::string line = page.substr(at, end - at);
    if (StartsWith(line, start)) return std::atof(line.c_str() + start.size());
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return -1;
}

class RelayOperatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/gurdo-operator-XXXXXX";
    dir_ = mkdtemp(pattern);
    metrics_port_ = FreeLoopbackPort();
  }
  void TearDown() override {
    relay_.Stop();
    std::filesystem::remove_all(dir_);
  }
  void StartRelay(std::vector<std::string> extra) {
    extra.insert(extra.end(), {"--metrics", "127.0.0.1:" + std::to_string(metrics_port_)});
    ASSERT_TRUE(relay_.Start(kCode, dir_ + "/room.log", extra, dir_ + "/stderr.txt"));
    // The operator's port opens a moment after the public one.
    ASSERT_TRUE(WaitUntil([&] { return LoopbackListening(metrics_port_); }));
  }
  std::string Metrics() { return Get(metrics_port_, "/metrics").body; }
  std::unique_ptr<RawWebSocket> Joined(const std::string& path, const std::string& source = "127.0.0.1") {
    auto client = std::make_unique<RawWebSocket>();
    if (client->Open(relay_.Port(), path, "", 10000, source) != 101 || !client->WaitFor(Welcome) ||
        !NameSettingsIfHost(*client)) {
      return nullptr;
    }
    return client;
  }

  static constexpr const char* kCode = "operatorroom";
  std::string dir_;
  int metrics_port_ = 0;
  RelayProcess relay_;
};

TEST_F(RelayOperatorTest, MetricsCountRoomsConnectionsRefusalsBundlesAndLatenessOnTheirOwnPortOnly) {
  StartRelay({"--threads", "3"});
  const HttpAnswer first = Get(metrics_port_, "/metrics");
  EXPECT_EQ(first.status, "HTTP/1.1 200 OK");
  EXPECT_EQ(Sample(first.body, "gurdo_relay_threads"), 3) << first.body;
  EXPECT_EQ(Sample(first.body, "gurdo_relay_rooms"), 1) << first.body;
  EXPECT_EQ(Sample(first.body, "gurdo_relay_room_connections"), 0) << first.body;

  auto player = Joined(std::string("/") + kCode);
  ASSERT_TRUE(player);
  RawWebSocket wrong;
  EXPECT_NE(wrong.Open(relay_.Port(), "/notaroomcode", "", 10000), 101);
  // Bundles reach the player; the figures follow within a tick or two (a
  // bundle is counted once it has been written, the player may read it first).
  ASSERT_TRUE(player->WaitFor([](const std::string& m) { return StartsWith(m, "tick 20"); }));
  std::string page;
  ASSERT_TRUE(WaitUntil([&] {
    page = Metrics();
    return Sample(page, "gurdo_relay_room_connections") == 1 && Sample(page, "gurdo_relay_bundles_sent_total") >= 20 &&
           Sample(page, "gurdo_relay_bundle_lateness_seconds_count") > 20;
  })) << page;
  EXPECT_EQ(Sample(page, "gurdo_relay_connections"), 1) << page;
  EXPECT_EQ(Sample(page, "gurdo_relay_joins_refused_total{reason=\"no room of that code\"}"), 1) << page;
  EXPECT_GE(Sample(page, "gurdo_relay_bundles_sent_total"), 20) << page;
  // The histogram: buckets cumulative up to +Inf, which is the count, of
  // every shard's ticks.
  const double count = Sample(page, "gurdo_relay_bundle_lateness_seconds_count");
  EXPECT_GT(count, 20) << page;
  EXPECT_EQ(Sample(page, "gurdo_relay_bundle_lateness_seconds_bucket{le=\"+Inf\"}"), count) << page;
  EXPECT_LE(Sample(page, "gurdo_relay_bundle_lateness_seconds_bucket{le=\"0.001\"}"),
            Sample(page, "gurdo_relay_bundle_lateness_seconds_bucket{le=\"1\"}")) << page;
  EXPECT_NE(page.find("# TYPE gurdo_relay_bundle_lateness_seconds histogram\n"), std::string::npos) << page;

  // The public port has neither metrics nor health.
  EXPECT_EQ(Get(relay_.Port(), "/metrics").status, "HTTP/1.1 404 Not Found");
  EXPECT_EQ(Get(relay_.Port(), "/health").status, "HTTP/1.1 404 Not Found");
  EXPECT_EQ(Get(metrics_port_, "/other").status, "HTTP/1.1 404 Not Found");
}

TEST_F(RelayOperatorTest, RoomsSpreadOverTheThreadsAreEachJoinedByTheirCode) {
  StartRelay({"--threads", "4", "--code", "secondnamedroom", "--code", "thirdnamedroom"});
  // Rooms made by /new from four addresses, two each, and the named ones:
  // a joiner by code reaches its room's host wherever the room is.
  std::vector<std::unique_ptr<RawWebSocket>> hosts, joiners;
  std::set<std::string> codes = {kCode, "secondnamedroom", "thirdnamedroom"};
  for (int n = 0; n < 8; ++n) {
    hosts.push_back(Joined("/new", "127.0.0." + std::to_string(2 + n / 2)));
    ASSERT_TRUE(hosts.back()) << n;
    std::string code;
    for (const std::string& m : hosts.back()->Messages()) {
      if (StartsWith(m, "room ")) code = m.substr(5);
    }
    ASSERT_FALSE(code.empty());
    EXPECT_TRUE(codes.insert(code).second) << code;
  }
  for (const std::string& code : codes) {
    joiners.push_back(Joined("/" + code, "127.0.0." + std::to_string(20 + joiners.size())));
    ASSERT_TRUE(joiners.back()) << code;
    const int seat = WelcomedSeat(joiners.back()->Messages().front());
    EXPECT_TRUE(seat == 1 || seat == 2) << code << ": " << joiners.back()->Messages().front();
  }
  // Each /new room's host sees its joiner take seat 2.
  for (auto& host : hosts) {
    EXPECT_TRUE(host->WaitFor([](const std::string& m) { return StartsWith(m, "holders ") && m.find(" -") != 8; }));
  }
  const std::string page = Metrics();
  EXPECT_EQ(Sample(page, "gurdo_relay_rooms"), 11) << page;
}

TEST_F(RelayOperatorTest, HealthIsOkUntilSigtermThenEveryDeviceIsToldAndTheRelayEnds) {
  StartRelay({"--threads", "2"});
  const HttpAnswer healthy = Get(metrics_port_, "/health");
  EXPECT_EQ(healthy.status, "HTTP/1.1 200 OK");
  EXPECT_EQ(healthy.body, "ok\n");
  // A player that answers, and one that has stopped reading and never
  // answers the close: the relay ends all the same.
  auto player = Joined(std::string("/") + kCode);
  ASSERT_TRUE(player);
  auto stuck = Joined(std::string("/") + kCode);
  ASSERT_TRUE(stuck);
  relay_.Signal(SIGTERM);
  ASSERT_TRUE(player->WaitFor([](const std::string& m) { return StartsWith(m, "stop "); }));
  EXPECT_TRUE(StartsWith(player->Messages().back(), "stop ") &&
              player->Messages().back().find(" the relay is going away") != std::string::npos)
      << player->Messages().back();
  EXPECT_TRUE(player->WaitClosed());
  EXPECT_EQ(player->CloseReason(), "the relay is going away");
  // No more joins; health says so while the relay is still going.
  RawWebSocket late;
  EXPECT_NE(late.Open(relay_.Port(), std::string("/") + kCode, "", 2000), 101);
  const HttpAnswer going = Get(metrics_port_, "/health");
  if (!going.status.empty()) {
    EXPECT_EQ(going.status, "HTTP/1.1 503 Service Unavailable");
    EXPECT_EQ(going.body, "going away\n");
  }
  EXPECT_EQ(relay_.WaitExit(30000), 0);
  // One line an event: the going away and the end.
  const std::string log = ReadFileText(dir_ + "/stderr.txt");
  EXPECT_NE(log.find("gurdo-relay: going away: no more joins, every room's devices told; the end within 5 s\n"),
            std::string::npos) << log;
  EXPECT_NE(log.find("gurdo-relay: stopped: "), std::string::npos) << log;
}

TEST(RelayGoingAwayTest, AJoinedDeviceEndsWithOneLineSayingTheRelayIsGoingAway) {
  OnlineDevices devices;
  RelayProcess relay;
  ASSERT_TRUE(relay.Start("goingawayroom", devices.Dir() + "/relay.log"));
  const std::string url = "--join ws://127.0.0.1:" + std::to_string(relay.Port()) + "/goingawayroom";
  std::string failure;
  for (int n = 0; n < 2; ++n) ASSERT_TRUE(devices.LaunchToMenu(url, failure)) << failure;
  devices[0].SendKeys({"Enter"});
  ASSERT_TRUE(WaitUntil([&] { return devices.AllShow({0, 1}, "Gurdo for LX (Linux)"); })) << devices[1].Capture();
  relay.Signal(SIGTERM);
  for (const int n : {0, 1}) {
    ASSERT_TRUE(WaitUntil([&] { return !devices.ExitCode(n).empty(); })) << devices.Stderr(n);
    const std::string said = devices.Stderr(n);
    const std::string line = "gurdo: the game stopped: the relay is going away\n";
    EXPECT_NE(said.find(line), std::string::npos) << said;
    EXPECT_EQ(said.find("stopped", said.find(line) + line.size()), std::string::npos) << said;
  }
  EXPECT_EQ(relay.WaitExit(30000), 0);
}

}  // namespace
