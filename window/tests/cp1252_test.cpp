#include "window/cp1252.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each text under both rules: typed text leaves out what Windows-1252 lacks
// and reads broken UTF-8 as far as it goes; file names show "?" for what the
// set lacks and keep each byte of broken UTF-8 as it is.
TEST(Utf8ToCp1252, TypedTextAndFileNames) {
  struct Case {
    const char* utf8;
    std::string typed;
    std::string name;
  };
  const Case cases[] = {
      {"Az 9~\x7f", "Az 9~\x7f", "Az 9~\x7f"},
      {"caf\u00e9 \u00ff", "caf\xe9 \xff", "caf\xe9 \xff"},
      {"\u20ac", "\x80", "\x80"},
      {"\u0160\u2122\u201c\u0178", "\x8a\x99\x93\x9f", "\x8a\x99\x93\x9f"},
      // Characters the set lacks: CJK, a Latin letter, an emoji, a control.
      {"\u65e5\u0119\U0001F600\u0085.", ".", "????."},
      // Continuation bytes with no lead: 0xA9 is the code point of the
      // copyright sign, 0x85 one of a control.
      {"\xa9\x85", "\xa9", "\xa9\x85"},
      // Sequences cut short, by another character and by the end.
      {"\xc3"
       "a",
       "\x03"
       "a",
       "\xc3"
       "a"},
      {"\xe2\x82", "", "\xe2\x82"},
      {"\xf0\x9f\x98"
       "b",
       "b",
       "\xf0\x9f\x98"
       "b"},
      // Overlong forms of "A" and of Space.
      {"\xc1\x81\xe0\x81\x81", "AA", "\xc1\x81\xe0\x81\x81"},
      {"\xc0\xa0", " ", "\xc0\xa0"},
      // A surrogate, a code point past U+10FFFF, and a lead byte that UTF-8
      // no longer has.
      {"\xed\xa0\x80", "", "\xed\xa0\x80"},
      {"\xf4\x90\x80\x80", "", "\xf4\x90\x80\x80"},
      {"\xfc\x80\x80\x80", "", "\xfc\x80\x80\x80"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8ToCp1252(c.utf8, Cp1252Misfits::kLeftOut), c.typed) << c.utf8;
    EXPECT_EQ(Utf8ToCp1252(c.utf8, Cp1252Misfits::kQuestionMarks), c.name) << c.utf8;
  }
}

TEST(Utf8ToCp1252, EveryCharacterOfTheSetComesBackAsItsByte) {
  for (int byte = 1; byte < 256; ++byte) {
    const char single[2] = {static_cast<char>(byte), 0};
    if (Cp1252ToUnicode(static_cast<uint8_t>(byte)) == 0) continue;
    for (const Cp1252Misfits misfits : {Cp1252Misfits::kLeftOut, Cp1252Misfits::kQuestionMarks})
      EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(single), misfits), single) << byte;
  }
}

}  // namespace
