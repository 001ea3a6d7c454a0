// Rounding of floating-point values to pixels.
#pragma once

#include <cmath>

// Nearest integer, ties to the even one (2.5 gives 2, 3.5 gives 4). Relies on
// the default rounding mode, which nothing in the system changes.
inline double RoundHalfEven(double value) {
  return std::nearbyint(value);
}
