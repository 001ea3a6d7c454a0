// What entities draw, in drawing units through their transform: each point
// widens the drawing's bounds, and while drawing is mapped to the window and
// drawn.
#include <cmath>
#include <cstdint>

#include "common/clip16.h"
#include "common/rounding.h"
#include "dxf/dxf_internal.h"
#include "dxf/dxf_sketch.h"
#include "window/graph_window.h"

namespace {

// A window character cell (ascent and descent) is about 1.6 times the
// height of a capital letter, which is what a drawing's text height gives.
constexpr double kCellPerCapitalHeight = 1.6;
// The smallest text size that the window takes in pixels.
constexpr int kSmallestTextPixels = 6;

bool Fits32(double value) {
  return value >= INT32_MIN && value <= INT32_MAX;
}

bool Measuring(const DxfReaderState& state) {
  return state.pass == DxfPass::kMeasure;
}

// Whether the transform turns without mirroring or scaling anything but
// uniformly, and by how much (degrees); a mirror gives the turn of the
// mirrored x axis.
double TurnOf(const DxfTransform& t) {
  if (t.yx == 0 && t.xx > 0) return 0;
  return std::atan2(t.yx, t.xx) / kDegree;
}

bool Mirrors(const DxfTransform& t) {
  return t.xx * t.yy - t.xy * t.yx < 0;
}

}  // namespace

void OutputSegment(DxfReaderState& state, const DxfTransform& t, double x1, double y1, double x2,
                   double y2, DxfStroke stroke) {
  double ax, ay, bx, by;
  ApplyTransform(t, x1, y1, ax, ay);
  ApplyTransform(t, x2, y2, bx, by);
  ExtendBounds(state, ax, ay);
  ExtendBounds(state, bx, by);
  if (Measuring(state)) return;
  if (stroke == DxfStroke::kLineStroke)
    StrokeLine(state.sketched, MapX(state, ax), MapY(state, ay), MapX(state, bx), MapY(state, by));
  else
    DrawDxfLine(MapX(state, ax), MapY(state, ay), MapX(state, bx), MapY(state, by));
}

void OutputCircle(DxfReaderState& state, const DxfTransform& t, double x, double y, double r) {
  if (!KeepsCircles(t)) {
    // Stretched one way more than the other: an ellipse.
    DxfPen pen = StartPen(state, t, DxfStroke::kLineStroke, r);
    FlattenEllipse(pen, x, y, r, 0, 0, r, 0, 2 * kPi);
    return;
  }
  double cx, cy;
  ApplyTransform(t, x, y, cx, cy);
  const double radius = std::fabs(r) * StretchOf(t);
  ExtendBounds(state, cx - radius, cy - radius);
  ExtendBounds(state, cx + radius, cy + radius);
  if (Measuring(state)) return;
  StrokeCircle(state.sketched, MapX(state, cx), MapY(state, cy), MapRadius(state, radius));
}

namespace {

// A whole angle brought into the first turn, 0 to 359. fmod is exact; an
// angle minus 360 times its floored turns is not once the angle is far beyond
// 2^53, and can land thousands of degrees off.
double FirstTurn(double angle) {
  const double turn = std::fmod(angle, 360);
  return turn < 0 ? turn + 360 : turn;
}

// An angle in whole degrees for DrawArc. Angles beyond 16 bits are brought
// into the first turns with the arc's sweep kept; a sweep too large for a
// double (angles of opposite signs near the largest doubles) has no turn to
// keep, and the arc is left out.
bool ArcAngles(double start, double end, int16_t* from, int16_t* to) {
  start = RoundHalfEven(start);
  end = RoundHalfEven(end);
  if (!std::isfinite(start) || !std::isfinite(end)) return false;
  if (Fits16(start) && Fits16(end)) {
    *from = static_cast<int16_t>(start);
    *to = static_cast<int16_t>(end);
    return true;
  }
  const double sweep = end - start;
  if (sweep >= 360) {
    *from = 0;
    *to = 360;
    return true;
  }
  if (!std::isfinite(sweep)) return false;
  const double first = FirstTurn(start);
  *from = static_cast<int16_t>(first);
  *to = static_cast<int16_t>(first + FirstTurn(sweep));
  return true;
}

// The bounds of an arc: its ends and the points of the circle at 0, 90, 180
// and 270 degrees that it passes.
void MeasureArc(DxfReaderState& state, double cx, double cy, double r, double start, double end) {
  if (!std::isfinite(start) || !std::isfinite(end)) return;
  double sweep = end - start;
  if (sweep < 0) sweep = std::fmod(sweep, 360) + 360;
  if (sweep > 360 || !std::isfinite(sweep)) sweep = 360;
  const double first = FirstTurn(start);
  ExtendBounds(state, cx + r * std::cos(first * kDegree), cy + r * std::sin(first * kDegree));
  ExtendBounds(state, cx + r * std::cos((first + sweep) * kDegree),
               cy + r * std::sin((first + sweep) * kDegree));
  for (int quarter = 0; quarter < 8; ++quarter) {
    const double angle = quarter * 90.0;
    if (angle > first && angle < first + sweep)
      ExtendBounds(state, cx + r * std::cos(angle * kDegree), cy + r * std::sin(angle * kDegree));
  }
}

}  // namespace

void OutputArc(DxfReaderState& state, const DxfTransform& t, double x, double y, double r,
               double startAngle, double endAngle) {
  if (!KeepsCircles(t)) {
    DxfPen pen = StartPen(state, t, DxfStroke::kExact, r);
    FlattenEllipse(pen, x, y, r, 0, 0, r, startAngle * kDegree, endAngle * kDegree);
    return;
  }
  double cx, cy;
  ApplyTransform(t, x, y, cx, cy);
  const double radius = std::fabs(r) * StretchOf(t);
  // A turn adds to both angles; a mirror turns the arc's sense, so that it
  // runs from the mirrored end to the mirrored start.
  const double turn = TurnOf(t);
  double start = startAngle + turn, end = endAngle + turn;
  if (Mirrors(t)) {
    start = turn - endAngle;
    end = turn - startAngle;
  }
  MeasureArc(state, cx, cy, radius, start, end);
  if (Measuring(state)) return;
  const double windowX = MapX(state, cx);
  const double windowY = MapY(state, cy);
  const double windowRadius = MapRadius(state, radius);
  int16_t from, to;
  if (!Fits16(windowX) || !Fits16(windowY) || !Fits16(windowRadius) ||
      !ArcAngles(start, end, &from, &to))
    return;
  DrawArc(static_cast<int16_t>(windowX), static_cast<int16_t>(windowY), from, to,
          static_cast<int16_t>(windowRadius));
}

void OutputPoint(DxfReaderState& state, const DxfTransform& t, double x, double y) {
  double px, py;
  ApplyTransform(t, x, y, px, py);
  ExtendBounds(state, px, py);
  if (Measuring(state)) return;
  const double windowX = MapX(state, px);
  const double windowY = MapY(state, py);
  if (!Fits16(windowX) || !Fits16(windowY)) return;
  PlotPixel(static_cast<int16_t>(windowX), static_cast<int16_t>(windowY), state.pointColour);
}

void OutputFill(DxfReaderState& state, const DxfTransform& t, const double* xy, int count) {
  for (int i = 0; i < count; ++i) {
    double px, py;
    ApplyTransform(t, xy[2 * i], xy[2 * i + 1], px, py);
    ExtendBounds(state, px, py);
  }
  if (Measuring(state)) return;
  const size_t mark = state.arena.used;
  auto* points = static_cast<GraphPoint*>(
      ArenaTake(state.arena, sizeof(GraphPoint) * static_cast<size_t>(count)));
  if (!points) {
    state.arena.used = mark;
    state.arena.full = false;
    return;
  }
  bool fits = true;
  for (int i = 0; i < count && fits; ++i) {
    double px, py;
    ApplyTransform(t, xy[2 * i], xy[2 * i + 1], px, py);
    const double x = MapX(state, px);
    const double y = MapY(state, py);
    fits = Fits32(x) && Fits32(y);
    if (fits) points[i] = {static_cast<int32_t>(x), static_cast<int32_t>(y)};
  }
  if (fits) {
    SetFillMode(kSolidFill, state.pointColour);
    FillPolygon(count, points);
  }
  state.arena.used = mark;
}

void OutputText(DxfReaderState& state, const DxfTransform& t, const DxfTextPlace& place,
                const char* text) {
  double px, py;
  ApplyTransform(t, place.x, place.y, px, py);
  ExtendBounds(state, px, py);
  if (Measuring(state)) return;
  // The text's own up and along directions through the transform give its
  // height and turn in the drawing.
  const double r = place.rotation * kDegree;
  const double upX = t.xx * -std::sin(r) + t.xy * std::cos(r);
  const double upY = t.yx * -std::sin(r) + t.yy * std::cos(r);
  const double height = place.height * std::sqrt(upX * upX + upY * upY);
  double rotation = place.rotation;
  if (!(t.xx == 1 && t.xy == 0 && t.yx == 0 && t.yy == 1)) {
    const double alongX = t.xx * std::cos(r) + t.xy * std::sin(r);
    const double alongY = t.yx * std::cos(r) + t.yy * std::sin(r);
    rotation = std::atan2(alongY, alongX) / kDegree;
  }
  const double capitals = state.scale * height;
  double size = RoundHalfEven(capitals * kCellPerCapitalHeight);
  if (!(size >= kSmallestTextPixels)) size = kSmallestTextPixels;  // NaN too
  if (size > INT16_MAX) size = INT16_MAX;
  // Any turn reads upwards, as a turned text always has here.
  const int direction = rotation != 0 ? 90 : 0;
  double windowX = MapX(state, px);
  double windowY = MapY(state, py);
  int vertical = place.vertical;
  if (vertical == 3) {
    // The window has no middle anchor: the baseline, half a capital below.
    vertical = kAnchorBaseline;
    const double half = RoundHalfEven(std::fmin(capitals, 32767.0) / 2);
    if (direction == 0)
      windowY += half;
    else
      windowX += half;
  }
  SetTextFont(kArialFont, direction, static_cast<int16_t>(size));
  SetTextAnchor(place.horizontal, vertical);
  if (!Fits16(windowX) || !Fits16(windowY)) return;
  DrawText(static_cast<int16_t>(windowX), static_cast<int16_t>(windowY), text);
}

// --- Pen ------------------------------------------------------------------------------------

DxfPen StartPen(DxfReaderState& state, const DxfTransform& t, DxfStroke stroke, double size) {
  DxfPen pen{&state, &t, stroke, false, 0, 0, 0, nullptr, 0, 0};
  if (Measuring(state))
    pen.tolerance = std::fabs(size) * 1e-4;  // the bounds to a ten-thousandth
  else
    pen.tolerance = 0.5 / (state.scale * StretchOf(t));
  return pen;
}

void PenTo(DxfPen& pen, double x, double y) {
  if (pen.collect) {
    if (pen.collected < pen.capacity) {
      pen.collect[2 * pen.collected] = x;
      pen.collect[2 * pen.collected + 1] = y;
      ++pen.collected;
    }
    return;
  }
  // A curve's pieces join: a point where the pen already is draws nothing.
  if (pen.started && x == pen.x && y == pen.y) return;
  if (pen.started) OutputSegment(*pen.state, *pen.t, pen.x, pen.y, x, y, pen.stroke);
  pen.started = true;
  pen.x = x;
  pen.y = y;
}

bool PenSkips(const DxfPen& pen, double minX, double minY, double maxX, double maxY) {
  const DxfReaderState& state = *pen.state;
  if (!Measuring(state) || !state.bounds.any || pen.collect) return false;
  const double xs[2] = {minX, maxX}, ys[2] = {minY, maxY};
  for (double x : xs) {
    for (double y : ys) {
      double px, py;
      ApplyTransform(*pen.t, x, y, px, py);
      if (!(px >= state.bounds.minX && px <= state.bounds.maxX && py >= state.bounds.minY &&
            py <= state.bounds.maxY))
        return false;
    }
  }
  return true;
}

void LiftPen(DxfPen& pen) {
  pen.started = false;
}

// --- Lines within 16 bits -------------------------------------------------------------

void DrawDxfLine(double x1, double y1, double x2, double y2) {
  x1 = RoundHalfEven(x1);
  y1 = RoundHalfEven(y1);
  x2 = RoundHalfEven(x2);
  y2 = RoundHalfEven(y2);
  if (!ClipToWindowRange(x1, y1, x2, y2)) return;
  DrawLine(static_cast<int16_t>(x1), static_cast<int16_t>(y1), static_cast<int16_t>(x2),
           static_cast<int16_t>(y2));
}
