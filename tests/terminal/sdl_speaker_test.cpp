// The SDL speaker on SDL's disk driver, in real time: the audio thread rests
// after a stretch of silence, not while a note holds, and a note after a
// long rest still comes out whole at its pitch.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "disk_recording.h"
#include "machine/frontend/bios_clock.h"
#include "machine/sdl_audio/sdl_speaker.h"
#include "support/temp_dir.h"

namespace {

constexpr double kPitHzExact = 1193182.0;
constexpr uint64_t kTickNs = kPitCountsPerTick * kNsPerSecond / 1193182;

SpeakerEvent Tone(uint64_t time_ns, uint16_t divisor) {
  return {time_ns, SpeakerEvent::kDivisor, divisor, false};
}
SpeakerEvent Gate(uint64_t time_ns, bool open) { return {time_ns, SpeakerEvent::kGate, 0, open}; }

// Does what the terminal machine does while the program waits, every 20 ms
// (a tick is 55 ms), until the steady clock reaches until_ns.
void WaitLikeTheMachine(SdlSpeaker& speaker, uint64_t until_ns) {
  while (SteadyNs() < until_ns) {
    speaker.RestWhenQuiet(SteadyNs());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

TEST(SdlSpeaker, RestsInSilenceAndANoteAfterTheRestComesOutWhole) {
  ScopedTempDir dir;
  const std::string recording = (dir.path() / "audio.raw").string();
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", recording.c_str(), 1);
  SdlSpeaker speaker(SteadyNs);
  if (!speaker.Start()) GTEST_SKIP() << "no SDL disk audio driver";

  // A note held longer than the stretch of silence keeps the thread awake.
  const uint64_t held_from_ns = SteadyNs();
  speaker.Post(Tone(held_from_ns, 2280));
  speaker.Post(Gate(held_from_ns, true));
  uint64_t held_until_ns = held_from_ns + SdlSpeaker::kRestAfterSilenceNs + 300000000;
  while (SteadyNs() < held_until_ns) {
    speaker.RestWhenQuiet(SteadyNs());
    ASSERT_FALSE(speaker.Resting()) << "rests while a note holds";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  held_until_ns = SteadyNs();
  speaker.Post(Gate(held_until_ns, false));

  // Silence: the thread rests once the stretch has passed; a tone change
  // and a closing gate make no sound and leave it resting.
  WaitLikeTheMachine(speaker, held_until_ns + SdlSpeaker::kRestAfterSilenceNs + 200000000);
  ASSERT_TRUE(speaker.Resting());
  speaker.Post(Tone(SteadyNs(), 1522));
  speaker.Post(Gate(SteadyNs(), false));
  EXPECT_TRUE(speaker.Resting());
  WaitLikeTheMachine(speaker, SteadyNs() + 500000000);
  EXPECT_TRUE(speaker.Resting());

  // The buzz, 20 ticks of the divisor set during the rest.
  const uint64_t buzz_ns = SteadyNs();
  speaker.Post(Gate(buzz_ns, true));
  EXPECT_FALSE(speaker.Resting());
  speaker.Post(Gate(buzz_ns + 20 * kTickNs, false));
  WaitLikeTheMachine(speaker, buzz_ns + 20 * kTickNs + 100000000);
  speaker.Stop();
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIOFILE");

  const std::vector<RecordedTone> notes = RecordedNotes(recording);
  ASSERT_EQ(notes.size(), 2u);
  const double held_samples = double(held_until_ns - held_from_ns) * kRecordingRateHz / 1e9;
  EXPECT_NEAR(notes[0].Length(), held_samples, 2.0);
  EXPECT_NEAR(notes[0].hz, kPitHzExact / 2280, kPitHzExact / 2280 * 0.005);
  EXPECT_NEAR(notes[1].Length(), 20.0 * kTickNs * kRecordingRateHz / 1e9, 2.0);
  EXPECT_NEAR(notes[1].hz, kPitHzExact / 1522, kPitHzExact / 1522 * 0.005);
}

}  // namespace
