// Windows-1252, the single-byte character set of the viewers' texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The Unicode code point of a byte; 0 for the five codes that have none.
char32_t Cp1252ToUnicode(uint8_t byte);

// The byte of a code point, or -1 when Windows-1252 has no such character.
int UnicodeToCp1252(char32_t code);

// A single-byte text as UTF-8, with the bytes that have no character left out.
std::string Cp1252ToUtf8(const char* text);

// What Utf8ToCp1252 makes of a character that Windows-1252 lacks, and of
// bytes that are not well-formed UTF-8 (a sequence cut short, an overlong
// form, a surrogate, a continuation byte with no lead before it).
enum class Cp1252Misfits {
  // Typed text: a character the set lacks is left out. Bytes that are not
  // well-formed are read as far as they go: a lead byte's bits and the
  // continuation bytes behind it, up to as many as it announces, make one
  // code point; a continuation byte alone is the code point of its value.
  kLeftOut,
  // File names: a character the set lacks becomes "?". A byte that starts no
  // well-formed sequence stays as it is, a character of its own, and the
  // bytes behind it are read afresh.
  kQuestionMarks,
};

// A UTF-8 text as Windows-1252, one byte a character: a character the set
// has becomes its byte, the rest as `misfits` says.
std::string Utf8ToCp1252(std::string_view utf8, Cp1252Misfits misfits);
