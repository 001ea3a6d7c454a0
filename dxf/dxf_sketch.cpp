// Exact and sketched lines and circles.
#include "dxf/dxf_sketch.h"

#include <cmath>
#include <numbers>
#include <random>

#include "common/clip16.h"
#include "common/rounding.h"
#include "dxf/dxf_internal.h"
#include "window/graph_window.h"

namespace {

// Seeded with 0, so the sequence is the same on every run until SeedRandomFraction is called;
// lines and circles draw from it in turn, so the order of drawing decides each figure's wobble.
std::mt19937 randomFractions(0);

// The cast is defined only for results within 32 bits; StrokeLine and StrokeCircle bound the
// coordinates before sketching.
int32_t Round32(double value) {
  return static_cast<int32_t>(RoundHalfEven(value));
}

}  // namespace

void SeedRandomFraction(uint32_t seed) {
  randomFractions.seed(seed);
}

double RandomFraction() {
  return std::uniform_int_distribution<int>(0, 999)(randomFractions) / 1000.0;
}

double Jitter(double value, double spread) {
  // A spread of 8 moves the value by -4 at fraction 0 and by +3.992 at 0.999.
  return value + RandomFraction() * spread - spread / 2;
}

double EaseBetween(double a, double b, double t) {
  const double t3 = t * t * t;
  // The polynomial's slope is 0 at both ends: t = 0.25 covers about 0.104 of the way, t = 0.5
  // exactly half.
  return a + (b - a) * (6 * t3 * t * t - 15 * t3 * t + 10 * t3);
}

void DrawQuadraticCurve(int32_t x0, int32_t y0, int32_t controlX, int32_t controlY, int32_t x2,
                        int32_t y2) {
  const double step = 0.05555;
  double previousX = x0, previousY = y0;
  // The first pass, at t = 0, joins the start to itself; the last is at 0.9999, so the end point
  // is met only through rounding.
  for (double t = 0; t < 1; t += step) {
    const double a = (1 - t) * (1 - t);
    const double c = t * t;
    // The three weights add up to 1: at t = 0.5 they are 0.25, 0.5 and 0.25.
    const double b = 1 - a - c;
    const double x = RoundHalfEven(x0 * a + controlX * b + x2 * c);
    const double y = RoundHalfEven(y0 * a + controlY * b + y2 * c);
    // Points beyond 16 bits lie far outside the window; held at its limits
    // they stay there.
    DrawLine(Saturate16(previousX), Saturate16(previousY), Saturate16(x), Saturate16(y));
    previousX = x;
    previousY = y;
  }
}

void SketchLine(double x1, double y1, double x2, double y2) {
  const double length = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
  // One curve for each 25 pixels, but at least four: 250 pixels give 10, 60 give 4.
  const int curves = std::max(4, static_cast<int>(RoundHalfEven(length / 25)));
  double previousX = x1, previousY = y1;
  for (int i = 1; i <= curves; ++i) {
    const double t1 = static_cast<double>(i) / curves;
    const double t0 = t1 - 1.0 / curves;
    const double ax = EaseBetween(x1, x2, t0), ay = EaseBetween(y1, y2, t0);
    const double bx = EaseBetween(x1, x2, t1), by = EaseBetween(y1, y2, t1);
    // Only the control point wanders, around the piece's start; the joints stay on the line, so
    // the chain still ends at (x2, y2).
    const double controlX = Jitter(ax, 8);
    const double controlY = Jitter(ay, 8);
    DrawQuadraticCurve(Round32(previousX), Round32(previousY), Round32(controlX), Round32(controlY),
                       Round32(bx), Round32(by));
    previousX = bx;
    previousY = by;
  }
}

void SketchCircle(double x, double y, double radius) {
  // The square root of a negative radius has no curves to draw.
  if (!(radius >= 0)) return;
  // Radius 100 gives 30 curves; below 1/9 the count is 0, and the loop that divides by it is not
  // entered.
  const int curves = static_cast<int>(std::sqrt(radius) * 3);
  const double spread = radius * 0.05;
  const double kx = 0.95 + 0.1 * RandomFraction();
  // The two factors add up to 2, so a circle widened to 1.03 is flattened to 0.97.
  const double ky = 2 - kx;
  double previousX = x + radius * kx, previousY = y;
  for (int i = 1; i <= curves; ++i) {
    const double a0 = 2 * std::numbers::pi / curves * (i - 1);
    const double a1 = 2 * std::numbers::pi / curves * i;
    const double p0x = x + std::cos(a0) * radius * kx, p0y = y + std::sin(a0) * radius * ky;
    const double p1x = x + std::cos(a1) * radius * kx, p1y = y + std::sin(a1) * radius * ky;
    const double controlX = Jitter(p0x, spread);
    const double controlY = Jitter(p0y, spread);
    DrawQuadraticCurve(Round32(previousX), Round32(previousY), Round32(controlX), Round32(controlY),
                       Round32(p1x), Round32(p1y));
    previousX = p1x;
    previousY = p1y;
  }
}

void StrokeLine(bool sketched, double x1, double y1, double x2, double y2) {
  if (!sketched) {
    DrawDxfLine(x1, y1, x2, y2);
    return;
  }
  x1 = RoundHalfEven(x1);
  y1 = RoundHalfEven(y1);
  x2 = RoundHalfEven(x2);
  y2 = RoundHalfEven(y2);
  // Ends more than a window's width or height beyond its edges are brought
  // in along the line: the curves of a sketch are one per 25 pixels of its
  // length, and a line across the 16-bit coordinates would take some 70,000
  // window calls, all but a few of them out of sight.
  // (The window is always 800x600; asking it would add to the trace.)
  constexpr double width = 800;
  constexpr double height = 600;
  if (ClipToBox(x1, y1, x2, y2, -width, -height, 2 * width, 2 * height)) SketchLine(x1, y1, x2, y2);
}

void StrokeCircle(bool sketched, double x, double y, double radius) {
  // A circle whose centre or radius does not fit 16 bits cannot be placed.
  if (!Fits16(RoundHalfEven(x)) || !Fits16(RoundHalfEven(y)) || !Fits16(RoundHalfEven(radius)))
    return;
  if (!sketched) {
    DrawCircle(static_cast<int16_t>(RoundHalfEven(x)), static_cast<int16_t>(RoundHalfEven(y)),
               static_cast<int16_t>(RoundHalfEven(radius)));
    return;
  }
  // The centre and radius go in unrounded, as each curve's points are rounded on their own.
  SketchCircle(x, y, radius);
}
