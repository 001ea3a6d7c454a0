/*
 * Parses key scripts and plays them back through KeyScript, comparing the bytes with the written
 * form. Commas separate entries, "*n" repeats one, and "-" yields -1, a value outside the byte
 * range 0 to 255.
 */
#include "window/key_script.h"

#include <gtest/gtest.h>

namespace {

std::vector<int> Expand(const std::string& text) {
  std::vector<KeyScriptEntry> entries;
  std::string error;
  EXPECT_TRUE(ParseKeyScript(text, &entries, &error)) << text << ": " << error;
  KeyScript script(entries);
  std::vector<int> bytes;
  int byte;
  while (script.Next(&byte)) bytes.push_back(byte);
  return bytes;
}

TEST(KeyScript, GoodForms) {
  EXPECT_EQ(Expand("0,72,13,-*3,27"), (std::vector<int>{0, 72, 13, -1, -1, -1, 27}));
  EXPECT_EQ(Expand(""), std::vector<int>{});
  EXPECT_EQ(Expand("  "), std::vector<int>{});
  EXPECT_EQ(Expand("255"), std::vector<int>{255});
  EXPECT_EQ(Expand(" 32 , 13*2 "), (std::vector<int>{32, 13, 13}));
  EXPECT_EQ(Expand("-"), std::vector<int>{-1});
}

TEST(KeyScript, BadFormsNameTheEntry) {
  const char* bad[] = {"256", "-1", "a",    "13,,27", "13,", ",13",    "13*0",
                       "13*", "*3", "13*x", "1 3",    "--",  "13*2*2", "99999999999"};
  // Blank text is a valid empty script, but an empty entry beside a comma is an error, as in
  // "13,". A repeat count must be at least 1.
  for (const char* text : bad) {
    std::vector<KeyScriptEntry> entries;
    std::string error;
    EXPECT_FALSE(ParseKeyScript(text, &entries, &error)) << text;
    EXPECT_NE(error.find("entry "), std::string::npos) << text << ": " << error;
  }
}

}  // namespace
