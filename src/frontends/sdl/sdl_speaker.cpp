// SDL2 audio for the speaker. The renderer's sample clock runs on by itself
// so that every note lasts exactly its ticks; it is set back on the steady
// clock only when it has drifted well away from the wanted latency.
#include "frontends/sdl/sdl_speaker.h"

#include <SDL.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "pc/clock/bios_clock.h"

namespace {

constexpr uint64_t kBufferNs =
    uint64_t{SdlSpeaker::kBufferSamples} * kNsPerSecond / SdlSpeaker::kSampleRateHz;

// Further than this from the wanted latency, the sample clock is set anew
// at the next silence, so that no note is cut or stretched; further than the
// hard limit, at once.
constexpr int64_t kDriftLimitNs = 20000000;
constexpr int64_t kHardDriftLimitNs = 500000000;

// The longest the end of the program waits for the last sound to play.
constexpr uint64_t kMaxStopWaitNs = 300000000;

// SDL and the audio libraries below it may print to standard error while
// they start; the terminal is ours then, so that goes nowhere.
class QuietStderr {
 public:
  QuietStderr() {
    saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null_fd >= 0) dup2(null_fd, STDERR_FILENO);
    if (null_fd >= 0) close(null_fd);
  }
  ~QuietStderr() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }

 private:
  int saved_;
};

// The threads SDL and the sound server's library start meanwhile take this
// thread's signal mask: every signal sent to the process is then handled by
// the program's own thread, never in the middle of an audio callback. The
// faults of a thread's own making still reach it.
class SentSignalsHeldOff {
 public:
  SentSignalsHeldOff() {
    sigset_t sent_signals;
    sigfillset(&sent_signals);
    for (int signal_number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT}) {
      sigdelset(&sent_signals, signal_number);
    }
    pthread_sigmask(SIG_BLOCK, &sent_signals, &saved_mask_);
  }
  ~SentSignalsHeldOff() { pthread_sigmask(SIG_SETMASK, &saved_mask_, nullptr); }

 private:
  sigset_t saved_mask_;
};

void DiscardLog(void*, int, SDL_LogPriority, const char*) {}

}  // namespace

SdlSpeaker::SdlSpeaker(uint64_t (*now_ns)()) : now_ns_(now_ns) {}

SdlSpeaker::~SdlSpeaker() { Stop(); }

bool SdlSpeaker::Start() {
  if (device_ != 0) return true;
  QuietStderr quiet;
  SentSignalsHeldOff held_off;
  SDL_LogSetOutputFunction(DiscardLog, nullptr);
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  sdl_started_ = true;
  SDL_AudioSpec wanted{};
  wanted.freq = kSampleRateHz;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = kBufferSamples;
  wanted.callback = Callback;
  wanted.userdata = this;
  SDL_AudioSpec obtained{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained,
                                SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    sdl_started_ = false;
    return false;
  }
  renderer_ = std::make_unique<SpeakerRenderer>(obtained.freq);
  alarm_fd_ = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlSpeaker::Stop() {
  if (device_ != 0) {
    // Closing waits for the audio thread, which must not rest again.
    stopping_.store(true);
    if (resting_.exchange(false)) SetAlarm(0);
    // Let what was posted last be rendered and played before closing.
    const uint64_t give_up_ns = now_ns_() + kMaxStopWaitNs;
    while (!silenced_.load() && rendered_until_ns_.load() < last_event_ns_ + 2 * kBufferNs &&
           now_ns_() < give_up_ns) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    if (alarm_fd_ >= 0) close(alarm_fd_);
    alarm_fd_ = -1;
  }
  if (sdl_started_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    sdl_started_ = false;
  }
}

void SdlSpeaker::Post(const TimedSpeakerEvent& event) {
  if (device_ == 0) return;
  const bool opens_gate = event.kind == SpeakerEvent::kOn;
  if (event.kind != SpeakerEvent::kTone) gate_open_posted_.store(opens_gate);
  last_event_ns_ = event.time_ns;
  outbox_.Post(event);
  // Only a note ends a rest; a tone change or a closing gate waits in the
  // ring, silent either way. The note's first sample is due at the device
  // one latency after its stamp: the audio thread is woken then, not now.
  if (!opens_gate) return;
  note_after_rest_ns_.store(event.time_ns);
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (!resting_.exchange(false)) return;
  const uint64_t now = now_ns_();
  const uint64_t due = event.time_ns + kLatencyNs;
  SetAlarm(due > now ? due - now : 0);
}

// Wakes the resting audio thread after delay_ns (at once for 0).
void SdlSpeaker::SetAlarm(uint64_t delay_ns) {
  itimerspec alarm{};
  delay_ns = std::max<uint64_t>(delay_ns, 1);  // 0 would disarm the timer
  alarm.it_value.tv_sec = static_cast<time_t>(delay_ns / kNsPerSecond);
  alarm.it_value.tv_nsec = static_cast<long>(delay_ns % kNsPerSecond);
  timerfd_settime(alarm_fd_, 0, &alarm, nullptr);
}

void SdlSpeaker::DeliverWaiting() {
  if (device_ != 0) outbox_.DeliverWaiting();
}

// At the start of the callback, once everything posted has been rendered
// and has faded in the buffers already handed to the device: the audio
// thread sleeps until its alarm, set by the next note (or by Stop). (SDL 2
// would wake it at every buffer, even with the device paused.) The buffer
// asked for is filled after the rest, from the note on.
void SdlSpeaker::RestIfQuiet() {
  if (alarm_fd_ < 0 || stopping_.load() || gate_open_posted_.load() || !ring_.Empty() ||
      !renderer_->AtRest()) {
    return;
  }
  resting_.store(true);
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (gate_open_posted_.load() || !ring_.Empty() || stopping_.load()) {
    // Something came meanwhile: no rest, unless the poster already saw the
    // rest and is setting the alarm.
    if (resting_.exchange(false)) return;
  }
  uint64_t expirations = 0;
  while (read(alarm_fd_, &expirations, sizeof expirations) < 0 && errno == EINTR) {
  }
  anchored_ = false;
}

void SdlSpeaker::Callback(void* self, uint8_t* stream, int length_bytes) {
  static_cast<SdlSpeaker*>(self)->Fill(reinterpret_cast<int16_t*>(stream),
                                       length_bytes / static_cast<int>(sizeof(int16_t)));
}

void SdlSpeaker::Fill(int16_t* samples, int count) {
  RestIfQuiet();
  if (silenced_.load()) {
    std::fill(samples, samples + count, int16_t{0});
    return;
  }
  // The buffer asked for now starts playing about now: it stands for the
  // program's time one latency ago. After a rest the note that ended it
  // starts the buffer, which its alarm has made due now.
  const uint64_t now = now_ns_();
  const uint64_t wanted = now > kLatencyNs ? now - kLatencyNs : 0;
  if (!anchored_) {
    const uint64_t note = note_after_rest_ns_.load();
    renderer_->SetNextSampleTime(note <= wanted && wanted - note < kBufferNs ? note : wanted);
    anchored_ = true;
  }
  const int64_t drift = static_cast<int64_t>(renderer_->NextSampleTime() - wanted);
  const int64_t distance = drift < 0 ? -drift : drift;
  if ((distance > kDriftLimitNs && renderer_->Silent()) || distance > kHardDriftLimitNs) {
    renderer_->SetNextSampleTime(wanted);
  }
  // Events the renderer has no room for yet wait in the ring. Those already
  // past (taken in after a rest) are applied at once, as they would be at
  // the first sample, so that no number of them holds up a new note.
  TimedSpeakerEvent event;
  while (renderer_->HasRoom() && ring_.Pop(event)) {
    if (event.time_ns <= renderer_->NextSampleTime()) {
      renderer_->ApplyAtOnce(event);
    } else {
      renderer_->Queue(event);
    }
  }
  while (count > 0) {
    const int chunk = std::min(count, static_cast<int>(sizeof(mix_) / sizeof(mix_[0])));
    renderer_->Render(mix_, chunk);
    for (int i = 0; i < chunk; ++i) {
      const float value = std::clamp(mix_[i], -1.0f, 1.0f);
      samples[i] = static_cast<int16_t>(value * 32767.0f);
    }
    samples += chunk;
    count -= chunk;
  }
  rendered_until_ns_.store(renderer_->NextSampleTime());
}
