// Strict UTF-8: each lead byte's length and the range its second byte must
// fall in, as the Unicode standard's table of well-formed sequences has it.
#include "pc/text/utf8.h"

#include <cstdint>

namespace {

struct LeadRule {
  uint8_t first_lead, last_lead;
  size_t length;
  uint8_t lowest_second, highest_second;  // the later bytes: 0x80-0xBF
};

constexpr LeadRule kLeadRules[] = {
    // leads        length  second byte
    {0xC2, 0xDF,    2,      0x80, 0xBF},
    {0xE0, 0xE0,    3,      0xA0, 0xBF},  // below: overlong
    {0xE1, 0xEC,    3,      0x80, 0xBF},
    {0xED, 0xED,    3,      0x80, 0x9F},  // above: the surrogates
    {0xEE, 0xEF,    3,      0x80, 0xBF},
    {0xF0, 0xF0,    4,      0x90, 0xBF},  // below: overlong
    {0xF1, 0xF3,    4,      0x80, 0xBF},
    {0xF4, 0xF4,    4,      0x80, 0x8F},  // above: past U+10FFFF
};

// The payload bits of a lead byte, by the sequence's length.
constexpr uint8_t kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};

}  // namespace

Utf8Read ReadUtf8(std::string_view text) {
  if (text.empty()) return {Utf8Result::kCutShort, 0, 0};
  const auto lead = static_cast<uint8_t>(text[0]);
  if (lead < 0x80) return {Utf8Result::kCharacter, lead, 1};
  const LeadRule* rule = nullptr;
  for (const LeadRule& candidate : kLeadRules) {
    if (lead >= candidate.first_lead && lead <= candidate.last_lead) rule = &candidate;
  }
  // C0 and C1 lead only overlong forms, F5-FF values past U+10FFFF.
  if (rule == nullptr) return {Utf8Result::kIllFormed, 0, 1};
  char32_t code_point = lead & kLeadBits[rule->length];
  for (size_t i = 1; i < rule->length; ++i) {
    if (i == text.size()) return {Utf8Result::kCutShort, 0, i};
    const auto byte = static_cast<uint8_t>(text[i]);
    const uint8_t lowest = i == 1 ? rule->lowest_second : 0x80;
    const uint8_t highest = i == 1 ? rule->highest_second : 0xBF;
    if (byte < lowest || byte > highest) return {Utf8Result::kIllFormed, 0, i};
    code_point = code_point << 6 | (byte & 0x3Fu);
  }
  return {Utf8Result::kCharacter, code_point, rule->length};
}

long NextUtf8CodePoint(std::string_view text, size_t& at) {
  const Utf8Read read = ReadUtf8(text.substr(at));
  at += read.length;
  if (read.result != Utf8Result::kCharacter) return -1;
  return static_cast<long>(read.code_point);
}
