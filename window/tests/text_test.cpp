#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "window/text_render.h"

namespace {

struct Box {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  bool empty() const { return right < 0; }
};

Box Draw(const char* text, TextStyle style, int x, int y) {
  std::unique_ptr<GraphPage> page(new GraphPage);
  PageFill(*page, 0);
  PageText(*page, x, y, text, style, 9);
  Box box;
  for (int py = 0; py < kPageHeight; ++py)
    for (int px = 0; px < kPageWidth; ++px) {
      if (page->pixels[py][px] == 0) continue;
      EXPECT_EQ(page->pixels[py][px], 9u) << "text is drawn in one solid colour";
      box.left = std::min(box.left, px);
      box.right = std::max(box.right, px);
      box.top = std::min(box.top, py);
      box.bottom = std::max(box.bottom, py);
    }
  return box;
}

TextStyle Style(int font, int direction, int size, int horizontal, int vertical) {
  TextStyle s;
  s.font = font;
  s.direction = direction;
  s.size = size;
  s.horizontal = horizontal;
  s.vertical = vertical;
  return s;
}

TEST(Text, SizesUnderSixAreEightPixelSteps) {
  EXPECT_EQ(TextPixelHeight(1), 8);
  EXPECT_EQ(TextPixelHeight(2), 16);
  EXPECT_EQ(TextPixelHeight(5), 40);
  EXPECT_EQ(TextPixelHeight(6), 6);
  EXPECT_EQ(TextPixelHeight(30), 30);
  for (int font : {0, 3}) {
    const TextExtent e = MeasureText("Hg", Style(font, 0, 2, 0, 0));
    EXPECT_EQ(e.ascent + e.descent, 16) << "font " << font;
    EXPECT_GT(e.ascent, e.descent);
    EXPECT_GT(e.width, 0);
  }
}

TEST(Text, LeftTopAnchorPutsTheCellBelowAndRightOfThePoint) {
  const Box box = Draw("Hg", Style(3, 0, 40, 0, 0), 100, 100);
  ASSERT_FALSE(box.empty());
  EXPECT_GE(box.left, 100);
  EXPECT_LE(box.left, 106);
  EXPECT_GE(box.top, 100);
  EXPECT_LE(box.bottom, 139) << "the g's tail stays inside the 40-pixel cell";
  EXPECT_GE(box.bottom, 130);
}

TEST(Text, VerticalAnchorsMoveTheTextByItsMetrics) {
  const TextStyle top = Style(3, 0, 40, 0, 0);
  const TextExtent e = MeasureText("Hg", top);
  const Box atTop = Draw("Hg", top, 200, 300);
  const Box atBottom = Draw("Hg", Style(3, 0, 40, 0, 1), 200, 300);
  const Box atBaseline = Draw("Hg", Style(3, 0, 40, 0, 2), 200, 300);
  EXPECT_EQ(atBottom.top, atTop.top - 40);
  EXPECT_EQ(atBaseline.top, atTop.top - e.ascent);
  EXPECT_EQ(atBottom.left, atTop.left);
}

TEST(Text, HorizontalAnchorsMoveTheTextByItsWidth) {
  const TextExtent e = MeasureText("Wide text", Style(0, 0, 20, 0, 0));
  const Box left = Draw("Wide text", Style(0, 0, 20, 0, 0), 400, 300);
  const Box centre = Draw("Wide text", Style(0, 0, 20, 1, 0), 400, 300);
  const Box right = Draw("Wide text", Style(0, 0, 20, 2, 0), 400, 300);
  EXPECT_EQ(centre.left, left.left - e.width / 2);
  EXPECT_EQ(right.left, left.left - e.width);
  EXPECT_LT(right.right, 400);
}

TEST(Text, DirectionNinetyReadsUpwards) {
  const Box upright = Draw("Hello", Style(3, 0, 30, 0, 0), 400, 300);
  const Box up = Draw("Hello", Style(3, 90, 30, 0, 0), 400, 300);
  // Turned a quarter counter-clockwise about the anchor: the writing runs up
  // the screen from the point and the cell lies to its right.
  EXPECT_EQ(up.right - up.left, upright.bottom - upright.top);
  EXPECT_EQ(up.bottom - up.top, upright.right - upright.left);
  EXPECT_LE(up.bottom, 300);
  EXPECT_GE(up.left, 400);
  EXPECT_EQ(up.left - 400, upright.top - 300);
  EXPECT_EQ(300 - up.bottom, upright.left - 400);
}

TEST(Text, BytesAboveOneTwentySevenAreWindows1252) {
  // 0x80 is the euro sign, 0xE9 e acute: both have glyphs in the fonts.
  EXPECT_FALSE(Draw("\x80", Style(3, 0, 30, 0, 0), 100, 100).empty());
  EXPECT_FALSE(Draw("\xE9", Style(0, 0, 30, 0, 0), 100, 100).empty());
  EXPECT_TRUE(Draw(" ", Style(3, 0, 30, 0, 0), 100, 100).empty());
}

TEST(Text, OutOfRangeSizesAndPositionsDrawNothingHarmful) {
  EXPECT_TRUE(Draw("H", Style(3, 0, 0, 0, 0), 100, 100).empty());
  EXPECT_TRUE(Draw("H", Style(3, 0, -7, 0, 0), 100, 100).empty());
  EXPECT_TRUE(Draw("H", Style(3, 0, 32767, 0, 0), 100, 100).empty());
  EXPECT_TRUE(Draw("H", Style(3, 90, 30, 0, 0), -32768, 32767).empty());
}

// Glyphs above 256 pixels are only rendered where they reach the page;
// what lands on the page must not change. A row of 1000-pixel "W"s from the
// middle of the page reaches it with its first glyph only, in every direction
// and anchor: the page is the same as with that glyph alone, and not empty.
TEST(Text, HugeTextDrawsTheSamePageAsItsPartOnThePage) {
  const std::string row(255, 'W');
  for (int direction : {0, 90, 180, 270})
    for (int vertical : {0, 1, 2}) {
      SCOPED_TRACE(testing::Message() << "direction " << direction << " vertical " << vertical);
      const TextStyle style = Style(3, direction, 1000, 0, vertical);
      std::unique_ptr<GraphPage> whole(new GraphPage), first(new GraphPage);
      PageFill(*whole, 0);
      PageFill(*first, 0);
      PageText(*whole, 400, 300, row.c_str(), style, 9);
      PageText(*first, 400, 300, "W", style, 9);
      bool lit = false;
      for (int y = 0; y < kPageHeight; ++y)
        for (int x = 0; x < kPageWidth; ++x) {
          ASSERT_EQ(whole->pixels[y][x], first->pixels[y][x]) << x << "," << y;
          lit = lit || whole->pixels[y][x] != 0;
        }
      EXPECT_TRUE(lit);
    }
}

}  // namespace
