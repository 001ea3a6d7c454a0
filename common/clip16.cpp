/*
 * Tests and converts doubles against the 16-bit range and cuts lines to it parametrically: each
 * edge of the square narrows one shared interval of the line, and the new ends are computed from
 * what remains.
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
  if (std::isnan(x1) || std::isnan(y1) || std::isnan(x2) || std::isnan(y2)) return false;
  if (Fits16(x1) && Fits16(y1) && Fits16(x2) && Fits16(y2)) return true;
  // The part of the line within the square, by its parameter t from the
  // first end (0) to the second (1).
  const double dx = x2 - x1;
  const double dy = y2 - y1;
  // Finite ends can still overflow when subtracted, as -1e308 and 1e308 do.
  if (!std::isfinite(dx) || !std::isfinite(dy)) return false;
  double from = 0, to = 1;
  auto limit = [&](double p, double q) {
    // Keeps the t where p * t <= q.
    if (p == 0) return q >= 0;
    const double t = q / p;
    if (p < 0) {
      if (t > from) from = t;
    } else if (t < to) {
      to = t;
    }
    return from <= to;
  };
  // From x 0 to 65534 at y 0, the right edge gives t = 32767 / 65534 = 0.5, so the line ends at x
  // 32767.
  if (!limit(-dx, x1 - INT16_MIN) || !limit(dx, INT16_MAX - x1) || !limit(-dy, y1 - INT16_MIN) ||
      !limit(dy, INT16_MAX - y1))
    return false;
  const double startX = x1 + from * dx, startY = y1 + from * dy;
  const double endX = x1 + to * dx, endY = y1 + to * dy;
  // Rounding error may leave a cut end just outside, hence the clamp.
  x1 = std::fmin(std::fmax(RoundHalfEven(startX), INT16_MIN), INT16_MAX);
  y1 = std::fmin(std::fmax(RoundHalfEven(startY), INT16_MIN), INT16_MAX);
  x2 = std::fmin(std::fmax(RoundHalfEven(endX), INT16_MIN), INT16_MAX);
  y2 = std::fmin(std::fmax(RoundHalfEven(endY), INT16_MIN), INT16_MAX);
  return true;
}
