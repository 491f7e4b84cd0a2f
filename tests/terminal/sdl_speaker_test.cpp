// The SDL speaker on SDL's disk driver, in real time: between notes the
// audio thread rests as soon as the last one has been played out, never
// while one sounds, is let go only when the next note is due, and each note
// after a rest still comes out whole, to the sample, at its pitch, from the
// first sample of the first buffer rendered after the rest.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "disk_recording.h"
#include "frontends/sdl/sdl_speaker.h"
#include "pc/clock/bios_clock.h"
#include "support/temp_dir.h"

namespace {

constexpr double kPitHzExact = 1193182.0;
constexpr uint64_t kTickNs = kPitCountsPerTick * kNsPerSecond / 1193182;

TimedSpeakerEvent Tone(uint64_t time_ns, uint16_t divisor) {
  return {{SpeakerEvent::kTone, divisor}, time_ns};
}
TimedSpeakerEvent Gate(uint64_t time_ns, bool open) { return {SpeakerGateEvent(open), time_ns}; }

// Does what the terminal machine does while the program waits, until the
// condition holds; false if it never does within a few seconds. `each` is
// checked at every look.
bool WaitLikeTheMachine(SdlSpeaker& speaker, const std::function<bool()>& condition,
                        const std::function<void()>& each = [] {}) {
  const uint64_t give_up_ns = SteadyNs() + 5 * kNsPerSecond;
  while (SteadyNs() < give_up_ns) {
    speaker.DeliverWaiting();
    each();
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

struct NoteCase {
  const char* name;
  uint16_t divisor;
  int ticks;
};

const NoteCase kNotes[] = {
    // name                  divisor  ticks
    {"one tick of G5",       1522,    1},
    {"a held A4",            2280,    8},
    {"a lower C4",           4560,    3},
};

TEST(SdlSpeaker, RestsBetweenNotesAndEachNoteAfterARestComesOutWhole) {
  ScopedTempDir dir;
  const std::string recording = (dir.path() / "audio.raw").string();
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", recording.c_str(), 1);
  SdlSpeaker speaker(SteadyNs);
  if (!speaker.Start()) GTEST_SKIP() << "no SDL disk audio driver";

  std::vector<double> lengths_samples;
  for (const NoteCase& note : kNotes) {
    SCOPED_TRACE(note.name);
    ASSERT_TRUE(WaitLikeTheMachine(speaker, [&] { return speaker.Resting(); }))
        << "no rest after the note before";
    // While resting, a tone change and a closing gate make no sound and
    // leave it resting.
    speaker.Post(Tone(SteadyNs(), note.divisor));
    speaker.Post(Gate(SteadyNs(), false));
    EXPECT_TRUE(speaker.Resting());

    const uint64_t from_ns = SteadyNs();
    const uint64_t until_ns = from_ns + static_cast<uint64_t>(note.ticks) * kTickNs;
    speaker.Post(Gate(from_ns, true));
    speaker.Post(Gate(until_ns, false));
    lengths_samples.push_back(double(until_ns - from_ns) * kRecordingRateHz / 1e9);
    // The thread is let go in time for the note; once going, a rest before
    // the note's end was rendered would cut it.
    bool woke = false;
    bool rested_while_sounding = false;
    ASSERT_TRUE(WaitLikeTheMachine(
        speaker, [&] { return speaker.RenderedPast(until_ns); },
        [&] {
          if (!speaker.Resting()) woke = true;
          if (woke && speaker.Resting() && !speaker.RenderedPast(until_ns)) {
            rested_while_sounding = true;
          }
        }));
    EXPECT_FALSE(rested_while_sounding);
  }
  ASSERT_TRUE(WaitLikeTheMachine(speaker, [&] { return speaker.Resting(); }));
  speaker.Stop();
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIOFILE");

  const std::vector<RecordedTone> recorded = RecordedNotes(recording);
  ASSERT_EQ(recorded.size(), std::size(kNotes));
  for (size_t i = 0; i < recorded.size(); ++i) {
    SCOPED_TRACE(kNotes[i].name);
    const double hz = kPitHzExact / kNotes[i].divisor;
    EXPECT_NEAR(recorded[i].Length(), lengths_samples[i], 2.0);
    EXPECT_NEAR(recorded[i].hz, hz, hz * 0.005);
    // The buffer that ends a rest starts with the note (half way up its
    // 1 ms ramp after 24 samples): none is spent on quiet before it.
    EXPECT_NEAR(recorded[i].first % SdlSpeaker::kBufferSamples, kRecordingRateHz / 2000, 2);
  }
}

}  // namespace
