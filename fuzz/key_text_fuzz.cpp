// Any key bytes come back unchanged: as the text of a `type` line, and
// through a whole recording, its ticks and keys as steps, written by the
// recorder and read back for --replay; a run without a step leaves no file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/recording/script_player.h"
#include "pc/recording/script_recorder.h"
#include "pc/sim/sim_script.h"
#include "pc/text/key_text.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

// KeyText then the `type` line's parse gives the same bytes, and the text
// is one line of printable ASCII without spaces.
void CheckKeyText(const std::string& bytes) {
  const std::string text = KeyText(bytes);
  for (const char c : text) Require(c > 0x20 && c < 0x7F);
  SimCommand command;
  std::string error;
  Require(ParseSimCommand("type " + text, command, error));
  Require(command.kind == SimCommand::kType && command.key_bytes == bytes);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/gurdo-fuzz-XXXXXX";
  if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  CheckKeyText(input);

  // The input as steps: its first three bytes the start count, then a byte
  // below 0x20 is that many ticks, and any other begins a key of the length
  // its low two bits tell (1 to 4 bytes, taken from what follows).
  if (size < 3) return 0;
  const uint32_t start = (uint32_t{data[0]} | uint32_t{data[1]} << 8 | uint32_t{data[2]} << 16) % kTicksPerDay;
  // Each input records anew; the file is made at the first step only.
  unlink("recording.txt");
  ScriptRecorder recorder;
  std::string error;
  Require(recorder.Open("recording.txt", error));
  bool stepped = false;
  recorder.Begin(start);
  std::vector<IdleStep> expected;
  for (size_t i = 3; i < size;) {
    const uint8_t byte = data[i];
    if (byte < 0x20) {
      ++i;
      for (int t = 0; t < byte; ++t) recorder.NextTick();
      if (byte == 0) continue;
      stepped = true;
      if (!expected.empty() && expected.back().kind == IdleStep::kNextTick) {
        expected.back().ticks += byte;
      } else {
        expected.push_back(IdleStep{IdleStep::kNextTick, byte, {}});
      }
    } else {
      const size_t length = std::min<size_t>((byte & 3) + 1, size - i - 1);
      const std::string key = input.substr(i + 1, length);
      i += 1 + length;
      CheckKeyText(key);
      recorder.Keys(key);
      stepped = true;
      expected.push_back(IdleStep{IdleStep::kKeys, 0, key});
    }
  }
  if (!stepped) {
    Require(access("recording.txt", F_OK) != 0);
    return 0;
  }
  std::ifstream file("recording.txt");
  Recording recording;
  int line = 0;
  Require(ReadRecording(file, recording, line, error));
  Require(recording.start_count == start);
  Require(recording.steps.size() == expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const IdleStep& got = recording.steps[i];
    Require(got.kind == expected[i].kind);
    if (got.kind == IdleStep::kNextTick) Require(got.ticks == expected[i].ticks);
    if (got.kind == IdleStep::kKeys) Require(got.keys == expected[i].keys);
  }
  return 0;
}
