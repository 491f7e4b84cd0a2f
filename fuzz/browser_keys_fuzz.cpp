// Any keydown event of the page gives PC key bytes or nothing: a key with
// Ctrl, Alt or Meta stays with the browser unless it is a character typed
// with Ctrl and Alt (AltGr), and a character gives its code page 437 byte.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "machine/browser/browser_keys.h"
#include "machine/frontend/cp437.h"
#include "pc_key_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The modifiers in the first byte, the key value after it.
  const bool ctrl = (data[0] & 1) != 0;
  const bool alt = (data[0] & 2) != 0;
  const bool meta = (data[0] & 4) != 0;
  const std::string_view key(reinterpret_cast<const char*>(data + 1), size - 1);
  const PcKey pc = PcKeyForBrowserKey(key, ctrl, alt, meta);
  RequirePcKeyBytes(pc.bytes, pc.count);

  size_t at = 0;
  const long code_point = key.empty() ? -1 : NextCodePoint(key, at);
  const bool one_character = code_point >= 0 && at == key.size();
  const bool alt_graph = ctrl && alt && !meta && one_character;
  if ((ctrl || alt || meta) && !alt_graph) Require(pc.count == 0);
  if (one_character && code_point >= 0x20 && (!(ctrl || alt || meta) || alt_graph)) {
    const int byte = UnicodeToCp437(static_cast<char32_t>(code_point));
    if (byte > 0) {
      Require(pc.count == 1 && pc.bytes[0] == byte);
    } else {
      Require(pc.count == 0);
    }
  }
  return 0;
}
