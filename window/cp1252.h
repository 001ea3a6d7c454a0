// Windows-1252, the single-byte character set of the viewers' texts.
#pragma once

#include <cstdint>
#include <string>

// The Unicode code point of a byte; 0 for the five codes that have none.
char32_t Cp1252ToUnicode(uint8_t byte);

// The byte of a code point, or -1 when Windows-1252 has no such character.
int UnicodeToCp1252(char32_t code);

// A single-byte text as UTF-8, with the bytes that have no character left out.
std::string Cp1252ToUtf8(const char* text);
