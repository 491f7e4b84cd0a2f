// Keys as text: every character its own byte except `\` and `{`; escapes
// \e \r \b \s \\ \xHH; the extended keys by name in braces ({up}, {f1}, ...).
// gurdo-sim's `type` lines, recordings and the page's buttons write keys so.
#pragma once

#include <string>
#include <string_view>

// Appends the key bytes `text` stands for to `bytes`; false with a reason
// for a malformed text.
bool ParseKeyText(std::string_view text, std::string& bytes, std::string& error);

// The text that stands for exactly these key bytes: the extended keys by
// name, bytes that are not plain printable ASCII, space, `\` and `{` as
// escapes.
std::string KeyText(std::string_view bytes);
