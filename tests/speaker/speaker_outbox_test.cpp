// The speaker's outbox on a full ring: what arrives meanwhile is not lost
// where it matters. The latest gate and divisor reach the ring, in order,
// once it has room.
#include "pc/speaker/speaker_outbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Events as short text, to compare sequences: "t5 tone 1522", "t6 on", "t7 off".
std::string Describe(const TimedSpeakerEvent& event) {
  return "t" + SpeakerEventLine(event.time_ns, event);
}

TimedSpeakerEvent Tone(uint64_t time, uint16_t divisor) { return {{SpeakerEvent::kTone, divisor}, time}; }
TimedSpeakerEvent Gate(uint64_t time, bool open) { return {SpeakerGateEvent(open), time}; }

struct OutboxCase {
  const char* name;
  std::vector<TimedSpeakerEvent> while_full;  // posted while the ring is full
  int room;                              // events then taken out of the ring
  std::vector<TimedSpeakerEvent> after;       // posted once it has room
  std::vector<std::string> expected;     // what follows the filling events
};

const OutboxCase kOutboxCases[] = {
    {"a closing gate still closes",
     {Gate(5, false)}, 1, {},
     {"t5 off"}},
    {"the latest divisor only",
     {Tone(5, 1000), Tone(6, 2000)}, 4, {},
     {"t6 tone 2000"}},
    {"a note begun and ended while full: its divisor and the closed gate",
     {Gate(5, true), Tone(6, 3000), Gate(7, false)}, 4, {},
     {"t6 tone 3000", "t7 off"}},
    {"the gate kept first goes first",
     {Gate(5, true), Tone(6, 3000)}, 4, {},
     {"t5 on", "t6 tone 3000"}},
    {"room for one: the other waits for the next post",
     {Tone(5, 3000), Gate(6, true)}, 1, {Gate(8, false)},
     {"t5 tone 3000", "t8 off"}},
    {"waiting events go before a later one",
     {Tone(5, 3000), Gate(6, true)}, 4, {Gate(8, false)},
     {"t5 tone 3000", "t6 on", "t8 off"}},
    {"nothing waits: a later post goes straight in",
     {}, 4, {Gate(8, true)},
     {"t8 on"}},
};

TEST(SpeakerOutbox, KeepsTheLatestGateAndDivisorWhileTheRingIsFull) {
  for (const OutboxCase& c : kOutboxCases) {
    SCOPED_TRACE(c.name);
    SpeakerEventRing ring;
    SpeakerOutbox outbox(ring);
    for (uint32_t i = 0; i < SpeakerEventRing::kCapacity; ++i) outbox.Post(Tone(0, 100));
    ASSERT_FALSE(outbox.Waiting());
    for (const TimedSpeakerEvent& event : c.while_full) outbox.Post(event);
    EXPECT_EQ(outbox.Waiting(), !c.while_full.empty());
    TimedSpeakerEvent event;
    std::vector<std::string> taken;
    for (int i = 0; i < c.room; ++i) {
      ASSERT_TRUE(ring.Pop(event));
      taken.push_back(Describe(event));
    }
    outbox.DeliverWaiting();
    for (const TimedSpeakerEvent& later : c.after) outbox.Post(later);
    while (ring.Pop(event)) taken.push_back(Describe(event));
    outbox.DeliverWaiting();
    while (ring.Pop(event)) taken.push_back(Describe(event));
    const std::vector<std::string> tail(taken.end() - static_cast<long>(c.expected.size()), taken.end());
    EXPECT_EQ(tail, c.expected);
    EXPECT_EQ(taken.size(), SpeakerEventRing::kCapacity + c.expected.size());
    EXPECT_FALSE(outbox.Waiting());
  }
}

}  // namespace
