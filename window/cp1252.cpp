/*
 * Converts between Windows-1252 bytes and Unicode through one table for 0x80-0x9F, indexed by byte
 * in one direction and searched by code point in the other. The UTF-8 conversion decodes each byte
 * the same way and skips those that yield 0.
 */
#include "window/cp1252.h"

namespace {

// 0x80-0x9F; the rest of the set is Latin-1 and maps to itself.
constexpr char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

char32_t Cp1252ToUnicode(uint8_t byte) {
  if (byte >= 0x80 && byte <= 0x9F) return kHigh[byte - 0x80];
  return byte;
}

int UnicodeToCp1252(char32_t code) {
  // Code points 0x80-0x9F are left to the search, where they match no entry and give -1.
  if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return static_cast<int>(code);
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] != 0 && kHigh[i] == code) return 0x80 + i;
  return -1;
}

std::string Cp1252ToUtf8(const char* text) {
  std::string out;
  for (; *text; ++text) {
    const char32_t c = Cp1252ToUnicode(static_cast<uint8_t>(*text));
    if (c == 0) continue;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      // Three bytes are enough, as the table's largest value is 0x2122; 0x20AC becomes E2 82 AC.
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}
