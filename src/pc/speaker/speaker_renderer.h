// The PC speaker as sound samples: the program's speaker calls become
// time-stamped events, passed from the program's thread to the audio thread
// through a lock-free ring, and rendered as channel 2's square wave. The
// renderer is plain arithmetic, so tests run it offline.
#pragma once

#include <atomic>
#include <cstdint>

#include "pc/speaker/speaker_event.h"

// Single producer (the program), single consumer (the audio callback).
class SpeakerEventRing {
 public:
  static constexpr uint32_t kCapacity = 1024;

  // False when the ring is full; the event is then lost.
  bool Push(const TimedSpeakerEvent& event);
  bool Pop(TimedSpeakerEvent& event);
  // Exact for the consumer, and for the producer while the consumer waits.
  bool Empty() const;

 private:
  TimedSpeakerEvent events_[kCapacity] = {};
  std::atomic<uint32_t> write_count_{0};
  std::atomic<uint32_t> read_count_{0};
};

class SpeakerRenderer {
 public:
  static constexpr float kLevel = 0.25f;    // peak level, of full scale
  static constexpr int kMaxPending = 256;   // events waiting for their sample

  explicit SpeakerRenderer(int sample_rate_hz);

  int SampleRateHz() const { return sample_rate_hz_; }

  // Takes the next event; events come in the order of their time stamps.
  // False when too many are waiting.
  bool Queue(const TimedSpeakerEvent& event);
  bool HasRoom() const { return pending_count_ < kMaxPending; }

  // The steady time that the next rendered sample stands for; later samples
  // follow at the sample rate.
  void SetNextSampleTime(uint64_t time_ns);
  uint64_t NextSampleTime() const;

  // Renders the next samples, applying each event at its sample.
  void Render(float* samples, int count);

  // True when nothing sounds: the gate is closed and its ramp has ended.
  bool Silent() const { return !gate_open_ && envelope_ <= 0; }
  // Silent, nothing waiting, and the DC blocker's tail has faded: the next
  // samples are all 0 until an event comes.
  bool AtRest() const;

  // Takes an event in at once, whatever its time stamp: for one whose time
  // has passed, which the next sample would apply anyway.
  void ApplyAtOnce(const TimedSpeakerEvent& event) { Apply(event); }

  // Closes the gate at once, dropping what is waiting.
  void Silence();

 private:
  // The sample (counted from the origin) at which an event takes effect.
  uint64_t SampleForTime(uint64_t time_ns) const;
  void Apply(const TimedSpeakerEvent& event);
  double SquareValue();

  int sample_rate_hz_;
  double pit_counts_per_sample_;
  double two_per_step_;     // 2 / pit_counts_per_sample_: high counts to level
  double ramp_step_;        // envelope change per sample at a gate edge
  double dc_pole_;          // the DC blocker's feedback
  double silent_tail_pole_;  // its feedback while nothing sounds

  uint64_t origin_ns_ = 0;  // time of sample 0
  uint64_t next_sample_ = 0;

  TimedSpeakerEvent pending_[kMaxPending] = {};
  int pending_first_ = 0;
  int pending_count_ = 0;

  uint32_t period_counts_ = 65536;
  bool gate_open_ = false;
  double phase_counts_ = 0;  // position in the square wave's period
  double envelope_ = 0;
  double last_input_ = 0;
  double last_output_ = 0;
};
