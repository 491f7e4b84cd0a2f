// The settings file kept in the page's storage as hex text: any bytes come
// back from their text unchanged, and any text read back either gives bytes
// whose own text reads back the same, or nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "frontends/page/settings_mirror.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  const std::string text = StorageTextForBytes(input);
  Require(text.size() == 2 * input.size());
  for (const char c : text) Require((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
  const std::optional<std::string> back = BytesForStorageText(text);
  Require(back.has_value() && *back == input);

  // The input as a stored text, as a damaged storage might hold it.
  const std::optional<std::string> bytes = BytesForStorageText(input);
  if (bytes.has_value()) {
    const std::optional<std::string> again = BytesForStorageText(StorageTextForBytes(*bytes));
    Require(again.has_value() && *again == *bytes);
  }
  return 0;
}
