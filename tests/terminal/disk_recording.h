// Reading what SDL's disk audio driver recorded (16-bit mono at 48 kHz, as
// the speaker asks for): where the sound is, and its pitch.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

inline constexpr int kRecordingRateHz = 48000;

// A sounding stretch: its first sample, one past its last, and its pitch.
struct RecordedTone {
  int first = -1;
  int end = -1;
  double hz = 0;
  int Length() const { return end - first; }
};

inline std::vector<int16_t> ReadRecording(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  const std::string bytes = text.str();
  std::vector<int16_t> samples(bytes.size() / 2);
  // Nothing recorded yet is no samples (and no copy from nowhere).
  if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

// A sample at least half the speaker's level is sounding.
inline bool Sounding(int16_t sample) { return std::abs(sample) >= 4096; }

// The pitch from the rising zero crossings between first and end.
inline double PitchHz(const std::vector<int16_t>& samples, int first, int end) {
  std::vector<double> crossings;
  for (int i = first + 1; i > 0 && i < end; ++i) {
    if (samples[i - 1] < 0 && samples[i] >= 0) {
      crossings.push_back(i - 1.0 + samples[i - 1] / double(samples[i - 1] - samples[i]));
    }
  }
  if (crossings.size() < 2) return 0;
  return double(crossings.size() - 1) * kRecordingRateHz / (crossings.back() - crossings.front());
}

// Everything that sounds, from the first sounding sample to the last.
inline RecordedTone AnalyseRecording(const std::string& path) {
  const std::vector<int16_t> samples = ReadRecording(path);
  RecordedTone tone;
  for (int i = 0; i < static_cast<int>(samples.size()); ++i) {
    if (!Sounding(samples[i])) continue;
    if (tone.first < 0) tone.first = i;
    tone.end = i + 1;
  }
  tone.hz = PitchHz(samples, tone.first, tone.end);
  return tone;
}

// The notes: sounding stretches apart by at least half a millisecond of
// quiet. Inside a note only the square wave's edges are quiet, a sample or
// two each; between two notes there are at least the halves of their gate
// ramps, even where the rest between them left nothing in the recording.
inline std::vector<RecordedTone> RecordedNotes(const std::string& path) {
  constexpr int kQuietBetweenNotes = kRecordingRateHz / 2000;
  const std::vector<int16_t> samples = ReadRecording(path);
  std::vector<RecordedTone> notes;
  for (int i = 0; i < static_cast<int>(samples.size()); ++i) {
    if (!Sounding(samples[i])) continue;
    if (notes.empty() || i - notes.back().end >= kQuietBetweenNotes) notes.push_back({i, i + 1, 0});
    notes.back().end = i + 1;
  }
  for (RecordedTone& note : notes) note.hz = PitchHz(samples, note.first, note.end);
  return notes;
}
