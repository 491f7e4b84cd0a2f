// The page's side of a room, with a socket of its own: nothing before the
// welcome reaches the feed, what comes between the welcome and the feed is
// kept for it, a lost room stops the feed and sends nothing more, and the
// room's words beside the picture say the seat, holders and buffer.
#include "online/page/page_room.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class FakeSocket : public PageRoom::Socket {
 public:
  void SendText(const std::string& text) override { sent.push_back(text); }
  std::vector<std::string> sent;
};

TEST(PageRoomTest, TheWelcomeFirstThenEveryMessageForTheFeed) {
  FakeSocket socket;
  PageRoom room(socket);
  room.Received("tick 1 q");  // before any welcome: not the room's yet
  EXPECT_FALSE(room.Welcomed());
  room.Received("welcome 2 10:00:00.00");
  ASSERT_TRUE(room.Welcomed());
  EXPECT_EQ(room.Welcome().seat, 2);
  room.Received("holders 10.0.0.1 10.0.0.2 - -");
  room.Received("tick 3 u");
  LiveFeed feed(room.Welcome().start_count, room.Welcome().seat, room);
  room.Deliver(feed);
  EXPECT_EQ(feed.NewestTick(), 3u);
  EXPECT_EQ(feed.Holders(), (std::vector<std::string>{"10.0.0.1", "10.0.0.2", "", ""}));
  room.Received("tick 4");
  EXPECT_EQ(feed.NewestTick(), 4u);
  feed.KeyTyped("p");
  EXPECT_EQ(socket.sent, (std::vector<std::string>{"key p"}));
}

TEST(PageRoomTest, ARoomLostStopsTheFeedAndSendsNoMore) {
  struct Case {
    bool welcomed;
    const char* why;
    const char* reason;
  };
  const Case cases[] = {
      {false, "", "the relay refused the room or cannot be reached"},
      {true, "", "the connection to the relay was lost"},
      {true, "host left", "the connection to the relay was lost (host left)"},
  };
  for (const Case& c : cases) {
    FakeSocket socket;
    PageRoom room(socket);
    if (c.welcomed) room.Received("welcome 3 10:00:00.00");
    room.Closed(c.why);
    EXPECT_TRUE(room.Gone());
    EXPECT_EQ(room.GoneWhy(), c.reason);
    room.Received("welcome 3 10:00:00.00");  // nothing after the close counts
    EXPECT_EQ(room.Welcomed(), c.welcomed);
    LiveFeed feed(0, 3, room);
    room.Deliver(feed);
    EXPECT_EQ(feed.StopReason(), c.reason);
    feed.KeyTyped("u");
    EXPECT_TRUE(socket.sent.empty());
  }
}

TEST(PageRoomTest, TheRoomsWordsBesideThePicture) {
  FakeSocket socket;
  PageRoom room(socket);
  LiveFeed seated(0, 2, room);
  EXPECT_EQ(RoomStatusText(seated), "Seat 2. Jitter buffer: 2 ticks (110 ms).");
  seated.Receive("holders 10.0.0.1 10.0.0.2 - -");
  EXPECT_EQ(RoomStatusText(seated),
            "Seat 2. Seats: 1 10.0.0.1, 2 10.0.0.2, 3 free, 4 free. Jitter buffer: 2 ticks (110 ms).");
  LiveFeed watching(0, 0, room);
  EXPECT_EQ(RoomStatusText(watching), "Watching the room. Jitter buffer: 2 ticks (110 ms).");
  seated.Receive("stop 12 the host left");
  EXPECT_EQ(RoomStatusText(seated), "The game stopped: the host left.");
}

}  // namespace
