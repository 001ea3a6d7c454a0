/*
 * Checks chosen colours of the 256-entry palette and the search for the nearest one. The search
 * must return the lowest index among equal entries, so that a colour found twice in the table has
 * one stable answer.
 */
#include <gtest/gtest.h>

#include "window/vga_palette.h"

namespace {

TEST(VgaPalette, KnownEntries) {
  struct Case {
    int index, red, green, blue;
  };
  const Case cases[] = {
      {0, 0, 0, 0},        {1, 0, 0, 0xAA},         {6, 0xAA, 0x55, 0},  {7, 0xAA, 0xAA, 0xAA},
      {15, 255, 255, 255}, {16, 0, 0, 0},           {31, 255, 255, 255}, {32, 0, 0, 255},
      {40, 255, 0, 0},     {44, 255, 255, 0},       {64, 255, 125, 125}, {104, 0, 0, 0x71},
      {176, 0, 0, 0x41},   {247, 0x2C, 0x30, 0x41}, {248, 0, 0, 0},      {255, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const PaletteEntry& e = kVgaPalette[c.index];
    EXPECT_EQ(e.red, c.red) << c.index;
    EXPECT_EQ(e.green, c.green) << c.index;
    EXPECT_EQ(e.blue, c.blue) << c.index;
  }
}

TEST(VgaPalette, NearestEntriesOfTheNamedColours) {
  EXPECT_EQ(NearestPaletteEntry(255, 255, 255), 15);  // white: the first of two equal entries
  EXPECT_EQ(NearestPaletteEntry(255, 255, 0), 44);    // yellow
  EXPECT_EQ(NearestPaletteEntry(255, 128, 128), 64);  // light red
  // Entries 16, 248 and 255 are black too; the lowest index wins.
  EXPECT_EQ(NearestPaletteEntry(0, 0, 0), 0);
}

TEST(VgaPalette, EveryEntryIsItsOwnNearestOrAnEarlierTwin) {
  for (int i = 0; i < 256; ++i) {
    const PaletteEntry& e = kVgaPalette[i];
    const int nearest = NearestPaletteEntry(e.red, e.green, e.blue);
    // An entry matches itself exactly, so the result can't come after it. Entry 31 is white like
    // 15 and yields 15, hence the comparison of colours below instead of indices.
    EXPECT_LE(nearest, i);
    EXPECT_EQ(kVgaPalette[nearest].red, e.red);
    EXPECT_EQ(kVgaPalette[nearest].green, e.green);
    EXPECT_EQ(kVgaPalette[nearest].blue, e.blue);
  }
}

}  // namespace
