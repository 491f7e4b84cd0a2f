// Own keys matched with the relay's answers in order; pings timed.
#include "online/device/own_keys.h"

#include <algorithm>

void OwnKeys::Sent(const std::string& key, uint64_t stamp) {
  // A key stamped 10 when the bundles up to 12 are in counts as sent for 13, so its wait for an
  // answer starts at a tick it can still reach.
  keys_.push_back({key, stamp, std::max(stamp, confirmed_ + 1), false, 0});
  if (keys_.size() > kMostKept) keys_.pop_front();
}

bool OwnKeys::Placed(uint64_t tick) {
  const auto waiting = std::find_if(keys_.begin(), keys_.end(), [](const Key& key) { return !key.answered; });
  if (waiting == keys_.end()) return false;
  if (tick == 0 || tick <= confirmed_) {
    // Dropped, or in a bundle that is in already (a relay's answer late).
    keys_.erase(waiting);
    return true;
  }
  waiting->answered = true;
  waiting->placed = tick;
  return true;
}

void OwnKeys::ConfirmedUpTo(uint64_t tick) {
  confirmed_ = std::max(confirmed_, tick);
  std::erase_if(keys_, [this](const Key& key) {
    // An answered key stays until its own tick is in. One sent for tick 13 and still unanswered
    // goes once confirmed_ reaches 50, since 13 + 36 is below that.
    return key.answered ? key.placed <= confirmed_ : key.sent_for + kAnswerGivenUpTicks < confirmed_;
  });
}

void OwnKeys::ForgetUnanswered() {
  std::erase_if(keys_, [](const Key& key) { return !key.answered; });
}

uint64_t OwnKeys::TickOf(const Key& key) const {
  // The guess for an unanswered key moves on with the bundles: stamped 10 with 12 confirmed it is
  // expected in 13, and in 14 once 13 came without an answer.
  return key.answered ? key.placed : std::max(key.stamp, confirmed_ + 1);
}

std::vector<std::string> OwnKeys::For(uint64_t tick) const {
  std::vector<std::string> keys;
  for (const Key& key : keys_) {
    if (TickOf(key) == tick) keys.push_back(key.bytes);
  }
  return keys;
}

uint64_t RoundTrip::PingDue(int64_t now_ns, int64_t every_ns) {
  if (sent_any_ && now_ns - last_sent_ns_ < every_ns) return 0;
  sent_any_ = true;
  last_sent_ns_ = now_ns;
  waiting_.push_back({next_number_, now_ns});
  if (waiting_.size() > kKeptAnswers) waiting_.pop_front();
  // Numbers start at 1, which leaves 0 free to mean that no ping is due.
  return next_number_++;
}

void RoundTrip::Pong(uint64_t number, int64_t now_ns) {
  const auto ping = std::find_if(waiting_.begin(), waiting_.end(), [number](const Ping& p) { return p.number == number; });
  if (ping == waiting_.end()) return;
  answers_ns_.push_back(std::max<int64_t>(0, now_ns - ping->sent_ns));
  if (answers_ns_.size() > kKeptAnswers) answers_ns_.pop_front();
  // Older pings go with the answered one, so an answer to them that comes later is ignored.
  waiting_.erase(waiting_.begin(), ping + 1);
}

int64_t RoundTrip::ShortestNs() const {
  return answers_ns_.empty() ? 0 : *std::min_element(answers_ns_.begin(), answers_ns_.end());
}
