// Outside words made safe to quote in a message: a script line, a recording
// from someone else, a file name or an option. Their bytes must not drive
// the terminal that shows the message.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// How many characters of a quoted text a message shows at most.
inline constexpr size_t kShownTextChars = 80;

// Printable ASCII as it is, every other byte as the script's own escape
// (\e \r \b \\ or \xHH, so a UTF-8 character too, byte by byte); past
// kShownTextChars the text is cut, whole escapes only, and "... (cut)"
// follows.
std::string ShownText(std::string_view bytes);
