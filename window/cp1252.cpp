#include "window/cp1252.h"

namespace {

// 0x80-0x9F; the rest of the set is Latin-1 and maps to itself.
constexpr char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// One character of a UTF-8 text.
struct Utf8Character {
  char32_t code;    // its code point, as far as its bytes give it
  size_t length;    // its bytes: the lead and the continuation bytes taken
  bool wellFormed;  // a whole sequence in its shortest form, and a code point
                    // that is no surrogate and at most U+10FFFF
};

bool IsContinuation(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The character that starts at `at`: the lead byte's low bits, then six bits
// from each continuation byte behind it, up to as many as the lead
// announces. A byte that announces nothing (ASCII, or a continuation byte
// out of place) is the code point of its value.
Utf8Character NextUtf8Character(std::string_view text, size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const int announced = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  Utf8Character character = {lead, 1, lead < 0x80};
  if (announced == 0) return character;
  character.code = lead & (0x3F >> announced);
  int taken = 0;
  while (taken < announced && at + 1 + taken < text.size() &&
         IsContinuation(text[at + 1 + taken])) {
    character.code =
        character.code << 6 | (static_cast<unsigned char>(text[at + 1 + taken]) & 0x3F);
    ++taken;
  }
  character.length = 1 + taken;
  // The smallest code point that needs as many continuation bytes.
  constexpr char32_t kShortest[4] = {0, 0x80, 0x800, 0x10000};
  const char32_t code = character.code;
  character.wellFormed = taken == announced && lead <= 0xF4 && code >= kShortest[announced] &&
                         code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
  return character;
}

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

std::string Utf8ToCp1252(std::string_view utf8, Cp1252Misfits misfits) {
  std::string out;
  for (size_t at = 0; at < utf8.size();) {
    const Utf8Character character = NextUtf8Character(utf8, at);
    if (misfits == Cp1252Misfits::kQuestionMarks && !character.wellFormed) {
      out += utf8[at++];
      continue;
    }
    const int byte = UnicodeToCp1252(character.code);
    if (byte >= 0)
      out += static_cast<char>(byte);
    else if (misfits == Cp1252Misfits::kQuestionMarks)
      out += '?';
    at += character.length;
  }
  return out;
}
