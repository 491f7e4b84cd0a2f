// Channel 2 in mode 3 is high for the first half of each period (the larger
// half for an odd count) and low for the rest. Each sample is the average of
// that wave over the sample's span, so pitches stay clean; a short ramp at
// the gate edges and a DC blocker keep clicks and thumps out.
#include "pc/speaker/speaker_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "pc/clock/bios_clock.h"
#include "pc/machine.h"

namespace {

constexpr double kGateRampSeconds = 0.001;
constexpr double kDcBlockerCutoffHz = 5.0;
// Once nothing sounds, what is left of the blocker's tail (up to a few
// hundredths of full scale after a low tone, slow to fade at 5 Hz) dies away
// within a few milliseconds of the gate's ramp, so that a one-tick note and
// its tail fit in three 27 ms buffers and the audio thread may rest after
// them.
constexpr double kSilentTailSeconds = 0.0004;
constexpr double kPi = 3.14159265358979323846;
// Below this the DC blocker's fading tail counts as silence: half a step of
// the 16-bit samples played, so what is played is 0 either way.
constexpr double kQuietLevel = 0.5 / 32768;

// std::fmin and std::fmax are library calls here, once or twice a sample;
// these values are never NaN.
double Min(double a, double b) { return a < b ? a : b; }
double Max(double a, double b) { return a > b ? a : b; }

}  // namespace

bool SpeakerEventRing::Push(const TimedSpeakerEvent& event) {
  const uint32_t written = write_count_.load(std::memory_order_relaxed);
  const uint32_t read = read_count_.load(std::memory_order_acquire);
  if (written - read >= kCapacity) return false;
  events_[written % kCapacity] = event;
  write_count_.store(written + 1, std::memory_order_release);
  return true;
}

bool SpeakerEventRing::Pop(TimedSpeakerEvent& event) {
  const uint32_t read = read_count_.load(std::memory_order_relaxed);
  const uint32_t written = write_count_.load(std::memory_order_acquire);
  if (read == written) return false;
  event = events_[read % kCapacity];
  read_count_.store(read + 1, std::memory_order_release);
  return true;
}

bool SpeakerEventRing::Empty() const {
  return read_count_.load(std::memory_order_acquire) == write_count_.load(std::memory_order_acquire);
}

SpeakerRenderer::SpeakerRenderer(int sample_rate_hz)
    : sample_rate_hz_(sample_rate_hz),
      pit_counts_per_sample_(double(kPitHz) / sample_rate_hz),
      two_per_step_(2.0 / pit_counts_per_sample_),
      ramp_step_(1.0 / (kGateRampSeconds * sample_rate_hz)),
      dc_pole_(1.0 - 2.0 * kPi * kDcBlockerCutoffHz / sample_rate_hz),
      silent_tail_pole_(std::exp(-1.0 / (kSilentTailSeconds * sample_rate_hz))) {}

bool SpeakerRenderer::Queue(const TimedSpeakerEvent& event) {
  if (pending_count_ == kMaxPending) return false;
  pending_[(pending_first_ + pending_count_) % kMaxPending] = event;
  ++pending_count_;
  return true;
}

void SpeakerRenderer::SetNextSampleTime(uint64_t time_ns) {
  origin_ns_ = time_ns;
  next_sample_ = 0;
}

uint64_t SpeakerRenderer::NextSampleTime() const {
  const uint64_t rate = static_cast<uint64_t>(sample_rate_hz_);
  return origin_ns_ + next_sample_ / rate * kNsPerSecond +
         next_sample_ % rate * kNsPerSecond / rate;
}

uint64_t SpeakerRenderer::SampleForTime(uint64_t time_ns) const {
  if (time_ns <= origin_ns_) return 0;
  const uint64_t since_ns = time_ns - origin_ns_;
  const uint64_t rate = static_cast<uint64_t>(sample_rate_hz_);
  // Rounded to the nearest sample, so that lengths come out even.
  return since_ns / kNsPerSecond * rate +
         (since_ns % kNsPerSecond * rate + kNsPerSecond / 2) / kNsPerSecond;
}

void SpeakerRenderer::Apply(const TimedSpeakerEvent& event) {
  if (event.kind == SpeakerEvent::kTone) {
    period_counts_ = event.divisor == 0 ? 65536u : event.divisor;
    phase_counts_ = std::fmod(phase_counts_, double(period_counts_));
    return;
  }
  // Opening the gate restarts the count, as the timer does.
  const bool open = event.kind == SpeakerEvent::kOn;
  if (open && !gate_open_) phase_counts_ = 0;
  gate_open_ = open;
}

double SpeakerRenderer::SquareValue() {
  const double period = period_counts_;
  const double step = pit_counts_per_sample_;
  const double start = phase_counts_;
  // Within two periods the remainder is a plain subtraction, as exact as
  // fmod and cheaper, for every sample of a sounding buffer.
  const double next = start + step;
  phase_counts_ = next < period ? next : next < 2.0 * period ? next - period : std::fmod(next, period);
  // Tones the sample rate cannot carry are silent.
  if (2.0 * step > period) return 0.0;
  const double high = std::floor((period_counts_ + 1) / 2);
  // The high time from the start of the period up to x, for x below two
  // periods (one sample spans less than one period here).
  auto high_time_until = [&](double x) {
    return x < period ? Min(x, high) : high + Min(x - period, high);
  };
  const double high_counts = high_time_until(start + step) - high_time_until(start);
  return high_counts * two_per_step_ - 1.0;
}

bool SpeakerRenderer::AtRest() const {
  return Silent() && pending_count_ == 0 && std::fabs(last_output_) < kQuietLevel;
}

void SpeakerRenderer::Render(float* samples, int count) {
  // The sample of the next waiting event, worked out once per event.
  auto next_due = [&] {
    return pending_count_ > 0 ? SampleForTime(pending_[pending_first_].time_ns) : UINT64_MAX;
  };
  uint64_t due = next_due();
  for (int i = 0; i < count;) {
    while (due <= next_sample_) {
      Apply(pending_[pending_first_]);
      pending_first_ = (pending_first_ + 1) % kMaxPending;
      --pending_count_;
      due = next_due();
    }
    // Most of the time nothing sounds: the samples are 0 up to the next
    // event or the end of the buffer.
    if (Silent() && std::fabs(last_output_) < kQuietLevel) {
      const uint64_t quiet = std::min<uint64_t>(due - next_sample_, static_cast<uint64_t>(count - i));
      std::fill(samples + i, samples + i + quiet, 0.0f);
      last_output_ = 0;
      last_input_ = 0;
      i += static_cast<int>(quiet);
      next_sample_ += quiet;
      continue;
    }
    envelope_ = gate_open_ ? Min(1.0, envelope_ + ramp_step_) : Max(0.0, envelope_ - ramp_step_);
    const double input = envelope_ > 0 ? kLevel * envelope_ * SquareValue() : 0.0;
    const double pole = Silent() ? silent_tail_pole_ : dc_pole_;
    last_output_ = input - last_input_ + pole * last_output_;
    last_input_ = input;
    samples[i] = static_cast<float>(last_output_);
    ++next_sample_;
    ++i;
  }
}

void SpeakerRenderer::Silence() {
  pending_count_ = 0;
  gate_open_ = false;
}
