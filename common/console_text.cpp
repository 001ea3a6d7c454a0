/*
 * Splits text into UTF-8 characters so that a control character is replaced whole. ConsoleRow
 * advances by the length Utf8CharacterLength reports, which is at least 1, so its loop always
 * ends.
 */
#include "common/console_text.h"

size_t Utf8CharacterLength(const std::string& text, size_t at) {
  // Past the end this gives 0, which no continuation range contains, so a truncated sequence
  // counts as single bytes.
  const auto byte = [&](size_t i) {
    return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
  };
  const unsigned lead = byte(at);
  size_t length = 0;
  unsigned low = 0x80, high = 0xBF;  // the second byte's range
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong below
    if (lead == 0xED) high = 0x9F;  // surrogates above
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong below
    if (lead == 0xF4) high = 0x8F;  // past U+10FFFF above
  } else {
    return 1;
  }
  if (byte(at + 1) < low || byte(at + 1) > high) return 1;
  for (size_t i = 2; i < length; ++i)
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 1;
  return length;
}

std::string ConsoleRow(const std::string& row) {
  std::string safe;
  safe.reserve(row.size());
  for (size_t at = 0; at < row.size();) {
    const size_t length = Utf8CharacterLength(row, at);
    const auto lead = static_cast<unsigned char>(row[at]);
    // C2 85 is one character of length 2 and becomes a single "?", while C2 A9 is copied.
    const bool control = length == 1 ? lead < 32 || lead == 127
                                     : length == 2 && lead == 0xC2 &&
                                           static_cast<unsigned char>(row[at + 1]) <= 0x9F;
    if (control)
      safe += '?';
    else
      safe.append(row, at, length);
    at += length;
  }
  return safe;
}
