/*
 * Draws lines, circles, arcs and polygons on blank pages and compares the lit pixels, as sets,
 * with an expected shape. Lines and arcs are also checked against slow, simple versions written
 * here, ReferenceLine and PlainArc; PlainArc takes its pixels from PageCircle, so it tests the
 * choice of pixels and not the circle itself. Other tests push coordinates far beyond the page to
 * check clipping and that neighbouring memory stays unchanged.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <set>
#include <utility>

#include "window/graph_page.h"

namespace {

using Pixels = std::set<std::pair<int, int>>;

// Collects the non-zero pixels as (x, y) pairs, although the page is indexed row first. The colour
// is lost, so tests that care about it read the page directly.
Pixels Lit(const GraphPage& page) {
  Pixels lit;
  for (int y = 0; y < kPageHeight; ++y)
    for (int x = 0; x < kPageWidth; ++x)
      if (page.pixels[y][x]) lit.insert({x, y});
  return lit;
}

// A page cleared to 0, so that Lit returns just what the test drew.
struct Fixture {
  std::unique_ptr<GraphPage> page{new GraphPage};
  Fixture() { PageFill(*page, 0); }
};

// The slow line every fast path must equal: every step of the major axis,
// nearest pixel on the minor one, end points ordered along the major axis.
Pixels ReferenceLine(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  Pixels lit;
  const bool xMajor = std::llabs(x2 - x1) >= std::llabs(y2 - y1);
  // The order decides where ties go, since the rounding below moves a half step away from the
  // first point. From (0, 0) to (2, 1) the middle pixel gets y = 1; starting from the other end
  // would give y = 0.
  if ((xMajor && x1 > x2) || (!xMajor && y1 > y2)) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const int64_t a1 = xMajor ? x1 : y1, a2 = xMajor ? x2 : y2;
  const int64_t b1 = xMajor ? y1 : x1, b2 = xMajor ? y2 : x2;
  const int64_t da = a2 - a1, db = std::llabs(b2 - b1), sb = b2 >= b1 ? 1 : -1;
  for (int64_t k = 0; k <= da; ++k) {
    // Adding da before dividing by 2 * da rounds to the nearest pixel. For (10, 10) to (20, 13) at
    // k = 5 this is (30 + 10) / 20 = 2, so y = 12. A zero da means a single point, as the major
    // axis is the longer one, and must not reach the division.
    const int64_t b = da == 0 ? b1 : b1 + sb * ((2 * k * db + da) / (2 * da));
    const int64_t x = xMajor ? a1 + k : b, y = xMajor ? b : a1 + k;
    if (x >= 0 && x < kPageWidth && y >= 0 && y < kPageHeight) lit.insert({int(x), int(y)});
  }
  return lit;
}

TEST(PageLine, DrawsBothEndPointsAndNearestPixels) {
  Fixture f;
  PageLine(*f.page, 10, 10, 20, 13, 1);
  EXPECT_EQ(Lit(*f.page), ReferenceLine(10, 10, 20, 13));
  EXPECT_EQ(f.page->pixels[10][10], 1u);
  EXPECT_EQ(f.page->pixels[13][20], 1u);
  // One pixel for each x from 10 to 20.
  EXPECT_EQ(Lit(*f.page).size(), 11u);
}

TEST(PageLine, SinglePointAndAxisLines) {
  Fixture f;
  PageLine(*f.page, 5, 6, 5, 6, 1);
  EXPECT_EQ(Lit(*f.page), (Pixels{{5, 6}}));
  PageFill(*f.page, 0);
  PageLine(*f.page, 3, 7, 3, 2, 1);
  EXPECT_EQ(Lit(*f.page), (Pixels{{3, 2}, {3, 3}, {3, 4}, {3, 5}, {3, 6}, {3, 7}}));
}

TEST(PageLine, SamePixelsInBothDirectionsAndAsTheReference) {
  // The fixed seed repeats the same lines on each run. The range passes the page on all sides, so
  // many of these lines need clipping.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> near(-100, 900);
  for (int i = 0; i < 300; ++i) {
    const int x1 = near(random), y1 = near(random), x2 = near(random), y2 = near(random);
    Fixture forward, backward;
    PageLine(*forward.page, x1, y1, x2, y2, 1);
    PageLine(*backward.page, x2, y2, x1, y1, 1);
    const Pixels lit = Lit(*forward.page);
    ASSERT_EQ(lit, Lit(*backward.page)) << x1 << " " << y1 << " " << x2 << " " << y2;
    ASSERT_EQ(lit, ReferenceLine(x1, y1, x2, y2)) << x1 << " " << y1 << " " << x2 << " " << y2;
  }
}

TEST(PageLine, ClipsFarEndsWithoutBendingTheLine) {
  // End points at the limits of 16 bits: only the visible part is drawn,
  // exactly where the whole line would put it.
  const int64_t cases[][4] = {{-32768, -32768, 32767, 32767},
                              {-32768, 300, 32767, 300},
                              {400, -32768, 400, 32767},
                              {-32000, 32767, 32767, -32000},
                              {-30000, 100, 30000, 500}};
  for (const auto& c : cases) {
    Fixture f;
    PageLine(*f.page, c[0], c[1], c[2], c[3], 1);
    const Pixels lit = Lit(*f.page);
    EXPECT_EQ(lit, ReferenceLine(c[0], c[1], c[2], c[3]))
        << c[0] << " " << c[1] << " " << c[2] << " " << c[3];
    EXPECT_FALSE(lit.empty()) << c[0] << " " << c[1] << " " << c[2] << " " << c[3];
  }
}

TEST(PageLine, ThirtyTwoBitEndsStayOnTheIdealLine) {
  // Polygon outlines reach 32 bits; one pixel per visible step, each within
  // half a pixel of the ideal line.
  struct Case {
    int64_t x1, y1, x2, y2;
    size_t pixels;
  };
  // ReferenceLine would take about four billion steps here, so the distance is computed instead.
  // The first line crosses all 800 columns, the second all 600 rows; the pixel count also tells
  // the major axis below.
  const Case cases[] = {{-2147483648LL, 0, 2147483647, 599, 800},
                        {100, -2147483648LL, 700, 2147483647, 600}};
  for (const Case& c : cases) {
    Fixture f;
    PageLine(*f.page, c.x1, c.y1, c.x2, c.y2, 1);
    const Pixels lit = Lit(*f.page);
    EXPECT_EQ(lit.size(), c.pixels);
    const bool xMajor = c.pixels == 800;
    for (auto [x, y] : lit) {
      const double t =
          xMajor ? double(x - c.x1) / double(c.x2 - c.x1) : double(y - c.y1) / double(c.y2 - c.y1);
      const double ideal = xMajor ? c.y1 + t * double(c.y2 - c.y1) : c.x1 + t * double(c.x2 - c.x1);
      // The small extra allows for floating-point error when a pixel lies almost exactly half way.
      // At x = 0 the first line's ideal y is just above 299.5.
      EXPECT_LE(std::abs((xMajor ? y : x) - ideal), 0.5 + 1e-6);
    }
  }
}

TEST(PageRaster, NeverWritesOutsideThePage) {
  // Three pages in a row: drawing on the middle one at extreme coordinates
  // must leave its neighbours untouched.
  std::unique_ptr<GraphPage[]> pages(new GraphPage[3]);
  for (int i = 0; i < 3; ++i) PageFill(pages[i], 0);
  GraphPage& middle = pages[1];
  // The values lie on both sides of each page edge, plus the 16-bit limits.
  const int64_t far[] = {-32768, -1, 0, 799, 800, 599, 600, 32767};
  for (int64_t x : far)
    for (int64_t y : far) {
      PagePlot(middle, x, y, 1);
      PageLine(middle, x, y, -x, 32767 - y, 1);
      PageCircle(middle, x, y, 32767, 1);
      PageArc(middle, x, y, -720, 1000, 600, 1);
    }
  const PagePoint huge[] = {{-2147483648LL, -2147483648LL},
                            {2147483647, -2147483648LL},
                            {2147483647, 2147483647},
                            {-2147483648LL, 2147483647}};
  PageFillPolygon(middle, 4, huge, 2);
  // Lit ignores the colour, so pixels left by the earlier shapes don't disturb the count.
  EXPECT_EQ(Lit(middle).size(), size_t{kPageWidth} * kPageHeight) << "the polygon covers the page";
  EXPECT_TRUE(Lit(pages[0]).empty());
  EXPECT_TRUE(Lit(pages[2]).empty());
}

TEST(PageCircle, PixelsLieOnTheRadius) {
  Fixture f;
  PageCircle(*f.page, 400, 300, 50, 1);
  const Pixels lit = Lit(*f.page);
  for (auto [x, y] : lit) {
    const double d = std::hypot(x - 400.0, y - 300.0);
    EXPECT_NEAR(d, 50.0, 0.75);
  }
  // Symmetric about both axes through the centre.
  for (auto [x, y] : lit) EXPECT_TRUE(lit.count({800 - x, y}) && lit.count({x, 600 - y}));
  // The radius is met exactly to the right, above and to the left of the centre.
  EXPECT_TRUE(lit.count({450, 300}) && lit.count({400, 250}) && lit.count({350, 300}));
}

TEST(PageCircle, ZeroAndNegativeRadius) {
  Fixture f;
  PageCircle(*f.page, 10, 10, 0, 1);
  EXPECT_EQ(Lit(*f.page), (Pixels{{10, 10}}));
  PageCircle(*f.page, 100, 100, -5, 1);
  // The page isn't cleared in between: the one pixel is still that of radius 0, and the negative
  // radius adds none.
  EXPECT_EQ(Lit(*f.page).size(), 1u);
}

TEST(PageArc, RunsCounterClockwiseFromTheRight) {
  struct Case {
    int start, end;
    bool (*inside)(int dx, int dy);  // dy is screen y, down
  };
  // Angles grow upwards on the screen, so 0 to 90 has dy <= 0. An end below its start passes
  // through 0: 350 to 10 is a 20-degree arc, whose edges have slope tan 10 = 0.176, and 180 to 0
  // is the lower half.
  const Case cases[] = {
      {0, 90, [](int dx, int dy) { return dx >= 0 && dy <= 0; }},
      {90, 180, [](int dx, int dy) { return dx <= 0 && dy <= 0; }},
      {-90, 0, [](int dx, int dy) { return dx >= 0 && dy >= 0; }},
      {270, 360, [](int dx, int dy) { return dx >= 0 && dy >= 0; }},
      {350, 10, [](int dx, int dy) { return dx > 0 && std::abs(dy) <= dx * 0.18 + 1; }},
      {180, 0, [](int, int dy) { return dy >= 0; }},
  };
  for (const Case& c : cases) {
    Fixture f;
    PageArc(*f.page, 400, 300, c.start, c.end, 40, 1);
    const Pixels lit = Lit(*f.page);
    EXPECT_FALSE(lit.empty()) << c.start << " " << c.end;
    for (auto [x, y] : lit) EXPECT_TRUE(c.inside(x - 400, y - 300)) << c.start << " " << c.end;
  }
}

// The plain arc that the quarters decided at once must equal: the circle's
// pixels, each kept when its own angle lies on the arc.
Pixels PlainArc(int cx, int cy, int start, int end, int radius) {
  Fixture circle;
  PageCircle(*circle.page, cx, cy, radius, 1);
  // Kept apart from the sweep, because a full turn of 360 leaves a remainder of 0 and would
  // otherwise look like an empty arc.
  const int64_t difference = static_cast<int64_t>(end) - start;
  int from = start % 360;
  // The remainder takes the sign of start: -450 gives -90, which becomes 270.
  if (from < 0) from += 360;
  int sweep = static_cast<int>(difference % 360);
  if (sweep < 0) sweep += 360;
  Pixels kept;
  for (auto [x, y] : Lit(*circle.page)) {
    // Screen y grows downwards, hence cy - y. The result lies between -180 and 180 and is brought
    // to 0 up to 360 relative to the start: straight down is -90, and with from = 270 the
    // difference of -360 becomes 0.
    double angle = std::atan2(static_cast<double>(cy - y), static_cast<double>(x - cx)) * 180.0 /
                   3.14159265358979323846;
    double fromStart = angle - from;
    while (fromStart < 0) fromStart += 360.0;
    while (fromStart >= 360.0) fromStart -= 360.0;
    // The tolerance keeps a pixel that lies on the end angle but comes out slightly past it in
    // floating point.
    if (difference >= 360 || fromStart <= sweep + 1e-9) kept.insert({x, y});
  }
  return kept;
}

TEST(PageArc, EqualsThePixelByPixelArc) {
  // The starts include negative angles and ones beyond a full turn; the sweeps sit on, just below
  // and just above a quarter. That makes 4 * 21 * 7 = 588 arcs.
  for (int radius : {1, 7, 40, 250}) {
    for (int start = -450; start <= 450; start += 45) {
      for (int sweep : {0, 1, 89, 90, 91, 270, 360}) {
        Fixture f;
        PageArc(*f.page, 400, 300, start, start + sweep, radius, 1);
        ASSERT_EQ(Lit(*f.page), PlainArc(400, 300, start, start + sweep, radius))
            << radius << " " << start << " " << sweep;
      }
    }
  }
}

TEST(PageArc, FullTurnIsTheCircle) {
  Fixture arc, circle;
  PageArc(*arc.page, 400, 300, 0, 360, 77, 1);
  PageCircle(*circle.page, 400, 300, 77, 1);
  EXPECT_EQ(Lit(*arc.page), Lit(*circle.page));
  Fixture turned;
  // The same full turn, starting in the middle of a quarter.
  PageArc(*turned.page, 400, 300, -45, 315, 77, 1);
  EXPECT_EQ(Lit(*turned.page), Lit(*circle.page));
}

TEST(PageFillPolygon, FillsTheInsideOfSquaresAndTriangles) {
  Fixture f;
  const PagePoint square[] = {{10, 10}, {20, 10}, {20, 20}, {10, 20}};
  PageFillPolygon(*f.page, 4, square, 3);
  // Half-open in y: rows 10 to 19, columns 10 to 20.
  EXPECT_EQ(Lit(*f.page).size(), 10u * 11u);
  EXPECT_EQ(f.page->pixels[15][15], 3u);
  EXPECT_EQ(f.page->pixels[9][15], 0u);

  Fixture t;
  const PagePoint triangle[] = {{100, 100}, {200, 100}, {100, 200}};
  PageFillPolygon(*t.page, 3, triangle, 1);
  // The slanted side is the line where the two offsets add up to 100; no pixel may lie beyond it.
  for (auto [x, y] : Lit(*t.page)) EXPECT_LE((x - 100) + (y - 100), 100);
  EXPECT_EQ(t.page->pixels[120][120], 1u);
}

TEST(PageFillPolygon, TooFewPointsFillNothing) {
  Fixture f;
  const PagePoint two[] = {{10, 10}, {200, 300}};
  PageFillPolygon(*f.page, 2, two, 1);
  PageFillPolygon(*f.page, 0, two, 1);
  EXPECT_TRUE(Lit(*f.page).empty());
}

}  // namespace
