#include "window/graph_page.h"

#include <algorithm>
#include <cmath>
#include <vector>

void PageFill(GraphPage& page, uint32_t colour) {
  std::fill(&page.pixels[0][0], &page.pixels[0][0] + kPageWidth * kPageHeight, colour);
}

namespace {

// Walks a line whose major axis is "a" and minor axis "b": for every a from a1
// to a2 (a1 <= a2) the b of the nearest pixel is b1 + sb * floor((2k·db + da)
// / 2da), k = a - a1. Only the steps inside [aLow, aHigh] are visited, and
// the quotient is carried from step to step, so a line of any length costs at
// most one page width of steps. The products need 128 bits: coordinates
// reach 2^32 (polygon points) and k as much.
template <typename Plot>
void WalkLine(int64_t a1, int64_t b1, int64_t a2, int64_t b2, int64_t aLow, int64_t aHigh,
              Plot plot) {
  const int64_t da = a2 - a1;
  const int64_t db = b2 >= b1 ? b2 - b1 : b1 - b2;
  const int64_t sb = b2 >= b1 ? 1 : -1;
  const int64_t first = std::max(a1, aLow);
  const int64_t last = std::min(a2, aHigh);
  if (first > last) return;
  if (da == 0) {
    plot(a1, b1);
    return;
  }
  const int64_t k = first - a1;
  const __int128 numerator = static_cast<__int128>(2) * k * db + da;
  const __int128 denominator = static_cast<__int128>(2) * da;
  int64_t q = static_cast<int64_t>(numerator / denominator);
  int64_t r = static_cast<int64_t>(numerator % denominator);
  const int64_t step = 2 * db;  // below 2^34: fits, as does r + step
  const int64_t wrap = 2 * da;
  for (int64_t a = first; a <= last; ++a) {
    plot(a, b1 + sb * q);
    r += step;
    while (r >= wrap) {  // once at most, since db <= da
      r -= wrap;
      ++q;
    }
  }
}

}  // namespace

void PageLine(GraphPage& page, int64_t x1, int64_t y1, int64_t x2, int64_t y2, uint32_t colour) {
  const int64_t dx = x2 >= x1 ? x2 - x1 : x1 - x2;
  const int64_t dy = y2 >= y1 ? y2 - y1 : y1 - y2;
  if (dx >= dy) {
    if (x1 > x2) {
      std::swap(x1, x2);
      std::swap(y1, y2);
    }
    WalkLine(x1, y1, x2, y2, 0, kPageWidth - 1,
             [&](int64_t x, int64_t y) { PagePlot(page, x, y, colour); });
  } else {
    if (y1 > y2) {
      std::swap(x1, x2);
      std::swap(y1, y2);
    }
    WalkLine(y1, x1, y2, x2, 0, kPageHeight - 1,
             [&](int64_t y, int64_t x) { PagePlot(page, x, y, colour); });
  }
}

namespace {

// Calls visit(dx, dy) for the offsets of every pixel of the midpoint circle
// (dy up is negative screen y, as the caller wishes).
template <typename Visit>
void WalkCircle(int64_t radius, Visit visit) {
  if (radius < 0) return;
  int64_t x = radius;
  int64_t y = 0;
  int64_t error = 1 - radius;
  while (x >= y) {
    visit(x, y);
    visit(y, x);
    visit(-y, x);
    visit(-x, y);
    visit(-x, -y);
    visit(-y, -x);
    visit(y, -x);
    visit(x, -y);
    ++y;
    if (error < 0) {
      error += 2 * y + 1;
    } else {
      --x;
      error += 2 * (y - x) + 1;
    }
  }
}

int Modulo360(int64_t angle) {
  return static_cast<int>(((angle % 360) + 360) % 360);
}

}  // namespace

void PageCircle(GraphPage& page, int64_t cx, int64_t cy, int64_t radius, uint32_t colour) {
  WalkCircle(radius, [&](int64_t dx, int64_t dy) { PagePlot(page, cx + dx, cy + dy, colour); });
}

namespace {

// What a quarter of the circle holds of an arc: all of it, none of it, or a
// part that only the angle of each pixel tells.
enum class QuarterOfArc { kInside, kOutside, kEachPixel };

// The quarter whose angles (as atan2 gives them, in degrees) run from lo to
// lo + 90. A pixel off the axes lies inside its quarter by at least the angle
// of one pixel at the largest radius (over a thousandth of a degree), far
// more than the rounding of its angle: so unless one of the arc's ends falls
// within the quarter, the test of each such pixel comes out the same, and is
// made once. Pixels on the axes are tested one by one.
QuarterOfArc ClassifyQuarter(int lo, int start, int sweep) {
  int from = (lo - start) % 360;  // where the quarter starts, past the arc's start
  if (from < 0) from += 360;
  if (from + 90 > 360) return QuarterOfArc::kEachPixel;
  if (from + 90 <= sweep) return QuarterOfArc::kInside;
  if (from >= sweep) return QuarterOfArc::kOutside;
  return QuarterOfArc::kEachPixel;
}

}  // namespace

void PageArc(GraphPage& page, int64_t cx, int64_t cy, int startAngle, int endAngle, int64_t radius,
             uint32_t colour) {
  const int64_t difference = static_cast<int64_t>(endAngle) - startAngle;
  const bool whole = difference >= 360;
  const int start = Modulo360(startAngle);
  const int sweep = Modulo360(difference);
  constexpr double kDegrees = 180.0 / 3.14159265358979323846;
  // The quarters up-right (0 to 90), up-left (90 to 180), down-left (-180 to
  // -90) and down-right (-90 to 0), window y being downwards.
  const QuarterOfArc quarters[4] = {
      ClassifyQuarter(0, start, sweep), ClassifyQuarter(90, start, sweep),
      ClassifyQuarter(-180, start, sweep), ClassifyQuarter(-90, start, sweep)};
  WalkCircle(radius, [&](int64_t dx, int64_t dy) {
    const int64_t x = cx + dx;
    const int64_t y = cy + dy;
    if (x < 0 || x >= kPageWidth || y < 0 || y >= kPageHeight) return;
    if (!whole) {
      const int quarter = -dy >= 0 ? (dx >= 0 ? 0 : 1) : (dx <= 0 ? 2 : 3);
      const QuarterOfArc decided =
          dx == 0 || dy == 0 ? QuarterOfArc::kEachPixel : quarters[quarter];
      if (decided == QuarterOfArc::kOutside) return;
      if (decided == QuarterOfArc::kEachPixel) {
        // Screen y grows downwards, so the angle is measured against -dy.
        double angle = std::atan2(static_cast<double>(-dy), static_cast<double>(dx)) * kDegrees;
        double fromStart = angle - start;
        while (fromStart < 0) fromStart += 360.0;
        while (fromStart >= 360.0) fromStart -= 360.0;
        if (fromStart > sweep + 1e-9) return;
      }
    }
    page.pixels[y][x] = colour;
  });
}

void PageFillPolygon(GraphPage& page, int count, const PagePoint* points, uint32_t colour) {
  if (count < 3) return;
  int64_t top = points[0].y;
  int64_t bottom = points[0].y;
  for (int i = 1; i < count; ++i) {
    top = std::min(top, points[i].y);
    bottom = std::max(bottom, points[i].y);
  }
  top = std::max<int64_t>(top, 0);
  bottom = std::min<int64_t>(bottom, kPageHeight - 1);
  static thread_local std::vector<double> crossings;
  for (int64_t y = top; y <= bottom; ++y) {
    crossings.clear();
    for (int i = 0; i < count; ++i) {
      const PagePoint& p = points[i];
      const PagePoint& q = points[(i + 1) % count];
      if (p.y == q.y) continue;
      // Half-open in y, so a vertex shared by two edges counts once.
      const int64_t low = std::min(p.y, q.y);
      const int64_t high = std::max(p.y, q.y);
      if (y < low || y >= high) continue;
      crossings.push_back(static_cast<double>(p.x) + static_cast<double>(y - p.y) *
                                                         static_cast<double>(q.x - p.x) /
                                                         static_cast<double>(q.y - p.y));
    }
    std::sort(crossings.begin(), crossings.end());
    for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
      const double from = std::max(std::ceil(crossings[i]), 0.0);
      const double to = std::min(std::floor(crossings[i + 1]), kPageWidth - 1.0);
      for (int64_t x = static_cast<int64_t>(from); x <= static_cast<int64_t>(to); ++x)
        page.pixels[y][x] = colour;
    }
  }
}
