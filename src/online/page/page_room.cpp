// The relay's messages through the welcome to the feed.
#include "online/page/page_room.h"

void PageRoom::Received(std::string_view text) {
  const std::string message(text);
  // The feed is used unchecked, so a true from Take must mean that one is there.
  if (welcome_.Take(message)) welcome_.Feed()->Receive(message);
}

void PageRoom::Closed(const std::string& why) {
  std::string reason = welcome_.LostReason("the relay refused the room or cannot be reached");
  if (!why.empty()) reason += " (" + why + ")";
  if (!welcome_.Lose(reason)) return;
  // Before Deliver there may be no feed to tell; Deliver then reports the loss itself.
  if (LiveFeed* feed = welcome_.Feed()) feed->ConnectionLost(reason);
}

void PageRoom::Deliver(LiveFeed& feed) {
  // Kept messages go first, so the feed has them before it hears of a loss.
  for (const std::string& message : welcome_.Deliver(feed)) feed.Receive(message);
  if (welcome_.Gone()) feed.ConnectionLost(welcome_.GoneWhy());
}

void PageRoom::Send(const std::string& message) {
  if (!welcome_.Gone()) socket_.SendText(message);
}
