// The speaker rendered offline from logical time stamps: pitches, lengths to
// the sample, divisor 0, a gate closed in the middle of a note, and the
// hand-over ring between the program's thread and the audio thread.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "pc/clock/bios_clock.h"
#include "pc/speaker/speaker_renderer.h"
#include "pc/speaker/speaker_stamper.h"

namespace {

constexpr int kRateHz = 48000;
constexpr double kPitHzExact = 1193182.0;
// Half the peak level: a sample above it is sounding.
constexpr float kSoundingLevel = SpeakerRenderer::kLevel / 2;

// The program's clock, started mid-morning; tick edges are its stamps.
const BiosClock kClock(10 * 3600 * kNsPerSecond + 123456789);
const uint64_t kFirstTick = kClock.TicksAt(0) + 10;

uint64_t Edge(uint64_t tick_offset) { return kClock.EdgeNs(kFirstTick + tick_offset); }

TimedSpeakerEvent Tone(uint64_t time_ns, uint16_t divisor) {
  return {{SpeakerEvent::kTone, divisor}, time_ns};
}
TimedSpeakerEvent Gate(uint64_t time_ns, bool open) { return {SpeakerGateEvent(open), time_ns}; }

// Renders from the first tick edge, in buffers as the audio device asks.
struct Recording {
  std::vector<float> samples;
  uint64_t origin_ns;

  double SampleOf(uint64_t time_ns) const {
    return static_cast<double>(time_ns - origin_ns) * kRateHz / 1e9;
  }
};

Recording Render(const std::vector<TimedSpeakerEvent>& events, double seconds) {
  SpeakerRenderer renderer(kRateHz);
  Recording recording{std::vector<float>(static_cast<size_t>(seconds * kRateHz)), Edge(0) - 5000000};
  renderer.SetNextSampleTime(recording.origin_ns);
  for (const TimedSpeakerEvent& event : events) EXPECT_TRUE(renderer.Queue(event));
  for (size_t done = 0; done < recording.samples.size(); done += 512) {
    const size_t count = std::min<size_t>(512, recording.samples.size() - done);
    renderer.Render(recording.samples.data() + done, static_cast<int>(count));
  }
  return recording;
}

// The first and one past the last sounding sample in [from, to).
struct Extent {
  int first = -1;
  int end = -1;
  int Length() const { return end - first; }
};

Extent SoundingExtent(const std::vector<float>& samples, int from, int to) {
  Extent extent;
  for (int i = from; i < to; ++i) {
    if (std::fabs(samples[i]) < kSoundingLevel) continue;
    if (extent.first < 0) extent.first = i;
    extent.end = i + 1;
  }
  return extent;
}

// The pitch between two samples, from the rising zero crossings.
double FrequencyHz(const std::vector<float>& samples, int from, int to) {
  std::vector<double> crossings;
  for (int i = from + 1; i < to; ++i) {
    if (samples[i - 1] < 0 && samples[i] >= 0) {
      crossings.push_back(i - 1.0 + double(samples[i - 1]) / double(samples[i - 1] - samples[i]));
    }
  }
  if (crossings.size() < 2) return 0;
  return double(crossings.size() - 1) * kRateHz / (crossings.back() - crossings.front());
}

int Round(double x) { return static_cast<int>(std::lround(x)); }

TEST(SpeakerRenderer, BuzzLastsTwentyTicksAtItsPitch) {
  const Recording r =
      Render({Tone(Edge(0), 1522), Gate(Edge(0), true), Gate(Edge(20), false)}, 1.3);
  const Extent note = SoundingExtent(r.samples, 0, static_cast<int>(r.samples.size()));
  EXPECT_NEAR(note.Length(), r.SampleOf(Edge(20)) - r.SampleOf(Edge(0)), 2.0);
  EXPECT_NEAR(note.first, r.SampleOf(Edge(0)) + 24, 2.0);  // half way up the 1 ms ramp
  EXPECT_NEAR(FrequencyHz(r.samples, note.first, note.end), kPitHzExact / 1522, kPitHzExact / 1522 * 0.005);
}

TEST(SpeakerRenderer, OneTickNotesApartAndInARow) {
  const uint16_t divisors[3] = {2280, 2032, 1810};
  // Apart: a silent tick after each note, as PlayDigits plays "1.2.3".
  std::vector<TimedSpeakerEvent> apart;
  for (int n = 0; n < 3; ++n) {
    apart.push_back(Tone(Edge(2 * n), divisors[n]));
    apart.push_back(Gate(Edge(2 * n), true));
    apart.push_back(Gate(Edge(2 * n + 1), false));
  }
  const Recording r = Render(apart, 0.5);
  for (int n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    const Extent note = SoundingExtent(r.samples, Round(r.SampleOf(Edge(2 * n))),
                                       Round(r.SampleOf(Edge(2 * n + 1))) + 200);
    EXPECT_NEAR(note.Length(), r.SampleOf(Edge(2 * n + 1)) - r.SampleOf(Edge(2 * n)), 2.0);
    EXPECT_NEAR(FrequencyHz(r.samples, note.first, note.end), kPitHzExact / divisors[n],
                kPitHzExact / divisors[n] * 0.005);
  }

  // In a row, as "123": the gate closes and opens again at each edge, and
  // the notes join without a gap.
  std::vector<TimedSpeakerEvent> joined;
  for (int n = 0; n < 3; ++n) {
    joined.push_back(Tone(Edge(n), divisors[n]));
    joined.push_back(Gate(Edge(n), true));
    joined.push_back(Gate(Edge(n + 1), false));
  }
  const Recording j = Render(joined, 0.4);
  const Extent all = SoundingExtent(j.samples, 0, static_cast<int>(j.samples.size()));
  EXPECT_NEAR(all.Length(), j.SampleOf(Edge(3)) - j.SampleOf(Edge(0)), 2.0);
  for (int i = all.first; i + 48 <= all.end; i += 48) {
    float loudest = 0;
    for (int k = i; k < i + 48; ++k) loudest = std::fmax(loudest, std::fabs(j.samples[k]));
    ASSERT_GT(loudest, kSoundingLevel) << "gap at sample " << i;
  }
  for (int n = 0; n < 3; ++n) {
    const int from = Round(j.SampleOf(Edge(n))) + 200;
    const int to = Round(j.SampleOf(Edge(n + 1))) - 200;
    EXPECT_NEAR(FrequencyHz(j.samples, from, to), kPitHzExact / divisors[n],
                kPitHzExact / divisors[n] * 0.005);
  }
}

TEST(SpeakerRenderer, DivisorZeroIs65536) {
  const Recording r = Render({Tone(Edge(0), 0), Gate(Edge(0), true), Gate(Edge(20), false)}, 1.3);
  const int from = Round(r.SampleOf(Edge(0)));
  const int to = Round(r.SampleOf(Edge(20)));
  // One period a tick: 18.2 Hz.
  EXPECT_NEAR(FrequencyHz(r.samples, from, to), kPitHzExact / 65536, kPitHzExact / 65536 * 0.005);
}

TEST(SpeakerRenderer, GateClosedMidNoteEndsItThere) {
  const uint64_t off_ns = Edge(0) + 20000000;  // 20 ms into the tick, after a key
  const Recording r = Render({Tone(Edge(0), 1024), Gate(Edge(0), true), Gate(off_ns, false)}, 0.2);
  const Extent note = SoundingExtent(r.samples, 0, static_cast<int>(r.samples.size()));
  EXPECT_NEAR(note.Length(), r.SampleOf(off_ns) - r.SampleOf(Edge(0)), 2.0);
  EXPECT_NEAR(FrequencyHz(r.samples, note.first, note.end), kPitHzExact / 1024, kPitHzExact / 1024 * 0.005);
  // Then quiet: no tail past the ramp.
  for (int i = note.end + 100; i < static_cast<int>(r.samples.size()); ++i) {
    ASSERT_LT(std::fabs(r.samples[i]), 0.01f) << i;
  }
}

TEST(SpeakerRenderer, TonesAboveWhatTheRateCarriesAreSilent) {
  // Divisor 40 is 29.8 kHz, above the 24 kHz the samples can carry.
  const Recording r = Render({Tone(Edge(0), 40), Gate(Edge(0), true), Gate(Edge(5), false)}, 0.4);
  for (float sample : r.samples) ASSERT_LT(std::fabs(sample), 1e-6f);
  // A divisor set while the gate is closed makes no sound either.
  const Recording closed = Render({Tone(Edge(0), 1522), Tone(Edge(2), 2280)}, 0.3);
  for (float sample : closed.samples) ASSERT_EQ(sample, 0.0f);
}

// After a note the renderer comes to rest (its output exactly still) soon
// after the gate's ramp, whatever the tone, so the audio thread may rest
// before the next note, which comes a few ticks later: a one-tick note
// (54.9 ms) and its fading fit in three 27 ms buffers.
TEST(SpeakerRenderer, ComesToRestWithinMillisecondsOfANotesEnd) {
  constexpr double kRestWithinSeconds = 0.005;
  for (const uint16_t divisor : std::vector<uint16_t>{100, 600, 1522, 2280, 5000, 20000, 0}) {
    SCOPED_TRACE(divisor);
    SpeakerRenderer renderer(kRateHz);
    renderer.SetNextSampleTime(Edge(0));
    renderer.Queue(Tone(Edge(0), divisor));
    renderer.Queue(Gate(Edge(0), true));
    renderer.Queue(Gate(Edge(1), false));
    std::vector<float> samples(kRateHz / 100);
    while (renderer.NextSampleTime() < Edge(1)) renderer.Render(samples.data(), 1);
    int samples_to_rest = 0;
    while (!renderer.AtRest() && samples_to_rest < kRateHz) {
      renderer.Render(samples.data(), 1);
      ++samples_to_rest;
    }
    EXPECT_LE(samples_to_rest, kRestWithinSeconds * kRateHz);
    // At rest, it stays silent.
    renderer.Render(samples.data(), static_cast<int>(samples.size()));
    for (float sample : samples) ASSERT_EQ(sample, 0.0f);
  }
}

TEST(SpeakerEventRing, HandsOverInOrderAndRefusesWhenFull) {
  SpeakerEventRing ring;
  TimedSpeakerEvent event{};
  EXPECT_FALSE(ring.Pop(event));
  for (uint32_t round = 0; round < 3; ++round) {
    for (uint32_t i = 0; i < SpeakerEventRing::kCapacity; ++i) {
      ASSERT_TRUE(ring.Push(Tone(i, static_cast<uint16_t>(i + round))));
    }
    EXPECT_FALSE(ring.Push(Tone(0, 0)));
    for (uint32_t i = 0; i < SpeakerEventRing::kCapacity; ++i) {
      ASSERT_TRUE(ring.Pop(event));
      ASSERT_EQ(event.divisor, i + round);
    }
    EXPECT_FALSE(ring.Pop(event));
  }
}

TEST(SpeakerStamper, TickEdgeAfterANewTickPresentMomentAfterAKey) {
  SpeakerStamper stamper;
  stamper.NoteNewTick(1000);
  EXPECT_EQ(stamper.Stamp(1400), 1000u);  // SetTone right after the new reading
  EXPECT_EQ(stamper.Stamp(1450), 1000u);  // SpeakerOn in the same pass
  stamper.NoteKey();
  EXPECT_EQ(stamper.Stamp(2000), 2000u);  // a note key in the menu
  stamper.NoteNewTick(1900);              // an edge seen late never goes back
  EXPECT_EQ(stamper.Stamp(2100), 2000u);
  stamper.NoteNewTick(3000);
  EXPECT_EQ(stamper.Stamp(3100), 3000u);
}

}  // namespace
