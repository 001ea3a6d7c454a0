// Text written to the console that comes from outside (file names).
#pragma once

#include <cstddef>
#include <string>

// The bytes of the character that starts at `at`: a whole UTF-8 sequence
// (no overlong forms, no surrogates, nothing past U+10FFFF), or 1 for a byte
// that starts none, which counts as a character of its own.
size_t Utf8CharacterLength(const std::string& text, size_t at);

// The text with every control character written as "?": the bytes below 32
// and 127, and the UTF-8 forms of U+0080 to U+009F, which terminals also
// obey. A file name cannot send escape sequences to the user's terminal.
// Every other byte stays as it is.
std::string ConsoleRow(const std::string& row);
