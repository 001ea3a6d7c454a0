#include "picture-browser/picture_fit.h"

#include <gtest/gtest.h>

namespace {

struct FitCase {
  int width, height;
  DrawnRect drawn;
};

TEST(FitPicture, FillsTheBoxWidthOrHeightAndCentres) {
  const FitCase cases[] = {
      {100, 100, {96, 0, 552, 552}},   // square, enlarged to the box height
      {800, 600, {4, 0, 736, 552}},    // 4:3, a little wider than the box
      {1000, 500, {0, 90, 744, 372}},  // wide, full width
      {100, 400, {303, 0, 138, 552}},  // tall
      {1, 1, {96, 0, 552, 552}},       // one pixel
      {744, 552, {0, 0, 744, 552}},    // the box's own size
      {745, 552, {0, 0, 744, 551}},    // one column more: full width, a row less
      {744, 553, {1, 0, 742, 552}},    // one row more: full height, two columns less
      {3, 1, {0, 152, 744, 248}},      // rounding down both the size and the offset
      {1, 100000, {372, 0, 0, 552}},   // thinner than a pixel once scaled
  };
  for (const FitCase& c : cases)
    EXPECT_EQ(FitPicture(c.width, c.height), c.drawn) << c.width << "x" << c.height;
}

TEST(FitPicture, StaysExactForPicturesTooLargeForIntProducts) {
  // 3,000,000 x 744 would overflow a 32-bit product.
  EXPECT_EQ(FitPicture(2000000, 3000000), (DrawnRect{188, 0, 368, 552}));
}

// A picture decoded at the size of its rectangle (as readers that scale
// while they decode are asked to) must land on the same rectangle.
TEST(FitPicture, GivesAFittedSizeItsOwnRectangleBack) {
  auto expectSame = [](int width, int height) {
    const DrawnRect drawn = FitPicture(width, height);
    if (drawn.width == 0 || drawn.height == 0) return;  // not decoded smaller
    EXPECT_EQ(FitPicture(drawn.width, drawn.height), drawn) << width << "x" << height;
  };
  for (int width = 1; width <= 1500; ++width)
    for (int height = 1; height <= 1500; ++height) expectSame(width, height);
  const int large[] = {1501, 4000, 5600, 7500, 8165, 12247, 20000, 40000, 65535, 100000, 3000000};
  for (int width : large)
    for (int height : large) expectSame(width, height);
}

}  // namespace

void PrintTo(const DrawnRect& r, std::ostream* out) {
  *out << r.width << "x" << r.height << " at " << r.left << "," << r.top;
}
