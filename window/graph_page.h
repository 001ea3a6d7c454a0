// One page of the graphics window and the rasteriser that draws on it.
//
// A page is 800x600 colour values: RGB values (red in the low byte) or
// palette indices, whichever the window uses; the rasteriser does not care.
// Every routine clips to the page and accepts coordinates far outside it,
// so no write ever lands outside the page.
#pragma once

#include <cstdint>

constexpr int kPageWidth = 800;
constexpr int kPageHeight = 600;

struct GraphPage {
  uint32_t pixels[kPageHeight][kPageWidth];
};

inline void PagePlot(GraphPage& page, int64_t x, int64_t y, uint32_t colour) {
  if (x >= 0 && x < kPageWidth && y >= 0 && y < kPageHeight) page.pixels[y][x] = colour;
}

void PageFill(GraphPage& page, uint32_t colour);

// A straight line including both end points. Each step along the major axis
// takes the pixel nearest to the ideal line (ties away from the first point
// along the major axis), and the end points are ordered first, so a line
// has the same pixels whichever end it starts from.
void PageLine(GraphPage& page, int64_t x1, int64_t y1, int64_t x2, int64_t y2, uint32_t colour);

// Midpoint circle; a radius of 0 is one pixel, a negative radius nothing.
void PageCircle(GraphPage& page, int64_t cx, int64_t cy, int64_t radius, uint32_t colour);

// The pixels of PageCircle whose angle from the centre lies on the arc that
// runs counter-clockwise from startAngle to endAngle (degrees, 0 right, 90
// up). A difference of 360 or more is the whole circle.
void PageArc(GraphPage& page, int64_t cx, int64_t cy, int startAngle, int endAngle, int64_t radius,
             uint32_t colour);

struct PagePoint {
  int64_t x;
  int64_t y;
};

// Fills the inside of the polygon (even-odd rule, pixel centres on integer
// coordinates) without outlining it.
void PageFillPolygon(GraphPage& page, int count, const PagePoint* points, uint32_t colour);
