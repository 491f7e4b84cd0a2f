// Any file given to gurdo --replay is read into steps and the settings it
// names, or refused with a reason: one short line of printable ASCII naming
// a line of the file, so that a hostile recording cannot drive the terminal
// that shows it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>

#include "pc/machine.h"
#include "pc/recording/script_player.h"
#include "pc/text/settings_text.h"
#include "pc/text/shown_text.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::istringstream in(text);
  Recording recording;
  StartSettings settings;
  int line = -1;
  std::string error;
  if (ReadRecording(in, recording, settings, line, error)) {
    Require(line == 0);
    // Named settings are whole bytes of a record, and their text reads back.
    if (settings.bytes) {
      Require(settings.named && !settings.bytes->empty() && settings.bytes->size() <= kStartSettingsBytes);
      std::optional<std::string> back;
      Require(ParseStartSettingsText(StartSettingsText(settings.bytes), back) && back == settings.bytes);
    }
    Require(recording.start_count < kTicksPerDay);
    for (const IdleStep& step : recording.steps) {
      switch (step.kind) {
        case IdleStep::kNextTick: Require(step.ticks >= 1); break;
        case IdleStep::kKeys: Require(step.keys.size() <= text.size()); break;
        case IdleStep::kNothing: Require(step.keys.empty()); break;
        default: Require(false);
      }
    }
    return 0;
  }
  Require(line >= 1 && static_cast<size_t>(line) <= size + 1);
  Require(!error.empty() && error.size() <= kShownTextChars + 80);
  for (const char c : error) Require(c >= 0x20 && c < 0x7F);
  return 0;
}
