/*
 * Narrows doubles to 16-bit coordinates and cuts lines by their parameter, one box edge at a time.
 * The ends are written back only after all four edges have left a stretch, so a false return
 * leaves them unchanged.
 */
#include "common/clip16.h"

#include <cmath>

#include "common/rounding.h"

bool Fits16(double value) {
  return value >= INT16_MIN && value <= INT16_MAX;
}

int16_t Saturate16(double value) {
  if (!(value >= INT16_MIN)) return INT16_MIN;  // NaN too
  if (value > INT16_MAX) return INT16_MAX;
  return static_cast<int16_t>(value);
}

bool ClipToWindowRange(double& x1, double& y1, double& x2, double& y2) {
  return ClipToBox(x1, y1, x2, y2, INT16_MIN, INT16_MIN, INT16_MAX, INT16_MAX);
}

bool ClipToBox(double& x1, double& y1, double& x2, double& y2, double left, double top,
               double right, double bottom) {
  if (std::isnan(x1) || std::isnan(y1) || std::isnan(x2) || std::isnan(y2)) return false;
  auto inside = [&](double x, double y) {
    return x >= left && x <= right && y >= top && y <= bottom;
  };
  if (inside(x1, y1) && inside(x2, y2)) return true;
  // The part of the line within the square, by its parameter t from the
  // first end (0) to the second (1).
  const double dx = x2 - x1;
  const double dy = y2 - y1;
  // Finite ends can still overflow here: -1e308 to 1e308 gives an infinite dx.
  if (!std::isfinite(dx) || !std::isfinite(dy)) return false;
  double from = 0, to = 1;
  auto limit = [&](double p, double q) {
    // Keeps the t where p * t <= q.
    if (p == 0) return q >= 0;
    const double t = q / p;
    // Negative p means the line enters across this edge, so the start moves up; positive p means
    // it leaves.
    if (p < 0) {
      if (t > from) from = t;
    } else if (t < to) {
      to = t;
    }
    return from <= to;
  };
  // With right = 50, a line from (0, 0) to (100, 40) gets t = 50 / 100, so it ends at (50, 20).
  if (!limit(-dx, x1 - left) || !limit(dx, right - x1) || !limit(-dy, y1 - top) ||
      !limit(dy, bottom - y1))
    return false;
  const double startX = x1 + from * dx, startY = y1 + from * dy;
  const double endX = x1 + to * dx, endY = y1 + to * dy;
  // Once either end is cut, both are rounded, even one already inside.
  x1 = std::fmin(std::fmax(RoundHalfEven(startX), left), right);
  y1 = std::fmin(std::fmax(RoundHalfEven(startY), top), bottom);
  x2 = std::fmin(std::fmax(RoundHalfEven(endX), left), right);
  y2 = std::fmin(std::fmax(RoundHalfEven(endY), top), bottom);
  return true;
}
