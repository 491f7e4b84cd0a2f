// The speaker through SDL2 audio: events from the program's thread are
// rendered by SDL's audio callback a fixed latency after their time stamps.
// Without an audio device the speaker stays silent and says nothing. Once
// the last note has been rendered and faded, the audio thread rests until
// one latency after the next note's time stamp, and then renders that note
// from its first sample on, so that notes apart cost it only the buffers
// they sound in.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "pc/realtime/realtime_parts.h"
#include "pc/speaker/speaker_outbox.h"
#include "pc/speaker/speaker_renderer.h"

class SdlSpeaker : public SpeakerOutput {
 public:
  static constexpr int kSampleRateHz = 48000;
  static constexpr uint64_t kLatencyNs = 30000000;  // 30 ms
  // 27 ms, a whole number of milliseconds just under half a tick: a held
  // tone wakes the audio thread about twice a tick. An event posted within
  // 3 ms of its stamp still reaches the buffer its sample lies in, one
  // latency later; and as the buffers after a rest start on a note's tick
  // edge, the tick edges of the second after fall at most 17 ms into a
  // buffer, which leaves the program over 10 ms to post what it does there.
  static constexpr int kBufferSamples = 1296;
  static_assert(uint64_t{kBufferSamples} * 1000000000 / kSampleRateHz < kLatencyNs);

  // now_ns: the steady clock the program's time stamps are on.
  explicit SdlSpeaker(uint64_t (*now_ns)());
  ~SdlSpeaker() override;

  // Opens the audio device; false (and silence) when there is none.
  bool Start();
  // Lets what is queued play out, then closes the device.
  void Stop();

  // From the program's thread. An event that opens the gate sets a resting
  // audio thread's alarm for one latency after its time stamp; the others
  // wait for it in the ring.
  void Post(const TimedSpeakerEvent& event) override;

  // From the program's thread, whenever it looks at the clock or waits:
  // hands over events a full ring could not take.
  void DeliverWaiting() override;
  bool EventsWaiting() const override { return outbox_.Waiting(); }
  bool Resting() const { return resting_.load(); }
  // The audio thread has rendered the sound up to this steady time.
  bool RenderedPast(uint64_t time_ns) const { return rendered_until_ns_.load() > time_ns; }

  // Async-signal-safe: no more sound from now on.
  void SilenceNow() { silenced_.store(true); }

 private:
  static void Callback(void* self, uint8_t* stream, int length_bytes);
  void Fill(int16_t* samples, int count);
  void RestIfQuiet();
  void SetAlarm(uint64_t delay_ns);

  uint64_t (*now_ns_)();
  uint32_t device_ = 0;
  bool sdl_started_ = false;
  bool anchored_ = false;
  uint64_t last_event_ns_ = 0;
  std::atomic<bool> gate_open_posted_{false};  // the gate as last posted
  std::atomic<bool> resting_{false};  // the audio thread waits for its alarm
  std::atomic<bool> stopping_{false};
  int alarm_fd_ = -1;  // a timer: what the resting audio thread waits for
  std::atomic<uint64_t> note_after_rest_ns_{0};  // the time stamp that set the alarm
  std::atomic<bool> silenced_{false};
  std::atomic<uint64_t> rendered_until_ns_{0};  // time of the next sample to render
  SpeakerEventRing ring_;
  SpeakerOutbox outbox_{ring_};
  std::unique_ptr<SpeakerRenderer> renderer_;
  float mix_[kBufferSamples * 4] = {};
};
