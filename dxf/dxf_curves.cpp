// Curves flattened into straight pieces that stay within the pen's
// tolerance of the curve: half a pixel when drawing.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "dxf/dxf_internal.h"

namespace {

// Pieces of one elliptic arc at most, and refinements of one knot span of a
// spline (2^12 pieces): enough for a curve many times the window's size.
constexpr int kMaxArcPieces = 16384;
constexpr int kMaxSplineDepth = 12;
// Pieces of one spline at most, whatever its number of spans: over twice
// the window's perimeter at half a pixel each.
constexpr int64_t kMaxSplinePieces = 8192;
// The highest degree a spline may have; beyond it only its control points
// are joined.
constexpr int kMaxSplineDegree = 31;

// Pieces for an arc of `sweep` radians of a curve whose largest radius is
// `radius`, so that no piece leaves it by more than the tolerance; at least
// one every eighth of a turn.
int ArcPieces(double radius, double sweep, double tolerance) {
  // Measuring, a curve of no given size: a ten-thousandth of its radius.
  if (!(tolerance > 0)) tolerance = radius * 1e-4;
  double step = kPi / 4;
  if (tolerance < radius) {
    const double fine = 2 * std::acos(1 - tolerance / radius);
    if (fine < step) step = fine;
  }
  const double pieces = std::ceil(sweep / step);
  if (!(pieces >= 1)) return 1;
  return pieces > kMaxArcPieces ? kMaxArcPieces : static_cast<int>(pieces);
}

// The arc of `sweep` radians (positive) from parameter `start`; the first
// point only when `fromStart`.
void FlattenEllipseSweep(DxfPen& pen, double cx, double cy, double majorX, double majorY,
                         double minorX, double minorY, double start, double sweep, bool fromStart) {
  const double radius = std::fmax(std::hypot(majorX, majorY), std::hypot(minorX, minorY));
  int pieces = ArcPieces(radius, sweep, pen.tolerance);
  // Past the picture's budget for curves: an eighth of a turn a piece.
  DxfReaderState& state = *pen.state;
  if (state.curveWork + pieces > state.curveWorkLimit) {
    const int coarse = ArcPieces(radius, sweep, radius);
    if (coarse < pieces) ++state.curvesCoarse;
    pieces = std::min(pieces, coarse);
  }
  state.curveWork += pieces;
  for (int i = fromStart ? 0 : 1; i <= pieces; ++i) {
    const double a = start + sweep * i / pieces;
    const double c = std::cos(a), s = std::sin(a);
    PenTo(pen, cx + c * majorX + s * minorX, cy + c * majorY + s * minorY);
  }
}

}  // namespace

void FlattenEllipse(DxfPen& pen, double cx, double cy, double majorX, double majorY, double minorX,
                    double minorY, double start, double end) {
  if (!std::isfinite(start) || !std::isfinite(end)) return;
  // Counter-clockwise from start to end, at most a whole turn; equal ends
  // make a whole turn.
  double sweep = end - start;
  if (sweep < 0) sweep = std::fmod(sweep, 2 * kPi) + 2 * kPi;
  if (sweep == 0 || sweep > 2 * kPi) sweep = 2 * kPi;
  if (!std::isfinite(sweep)) return;
  const double reachX = std::fabs(majorX) + std::fabs(minorX);
  const double reachY = std::fabs(majorY) + std::fabs(minorY);
  if (PenSkips(pen, cx - reachX, cy - reachY, cx + reachX, cy + reachY)) return;
  LiftPen(pen);
  FlattenEllipseSweep(pen, cx, cy, majorX, majorY, minorX, minorY, std::fmod(start, 2 * kPi), sweep,
                      true);
}

void FlattenBulge(DxfPen& pen, double x1, double y1, double x2, double y2, double bulge) {
  const double dx = x2 - x1, dy = y2 - y1;
  const double chord = std::hypot(dx, dy);
  if (!std::isfinite(bulge) || std::fabs(bulge) < 1e-9 || !(chord > 0) || !std::isfinite(chord) ||
      std::fabs(bulge) > 1e9) {
    PenTo(pen, x2, y2);
    return;
  }
  // The included angle is four times the bulge's arc tangent; the centre
  // lies off the chord's middle, to the left for a counter-clockwise arc
  // of less than half a turn.
  const double angle = 4 * std::atan(bulge);
  const double offset = chord / 2 / std::tan(angle / 2);
  const double cx = (x1 + x2) / 2 - dy / chord * offset;
  const double cy = (y1 + y2) / 2 + dx / chord * offset;
  const double radius = std::hypot(x1 - cx, y1 - cy);
  if (PenSkips(pen, cx - radius, cy - radius, cx + radius, cy + radius)) {
    PenTo(pen, x2, y2);
    return;
  }
  const double start = std::atan2(y1 - cy, x1 - cx);
  if (angle > 0) {
    FlattenEllipseSweep(pen, cx, cy, radius, 0, 0, radius, start, angle, false);
  } else {
    // Clockwise: the same arc with its y axis turned over.
    FlattenEllipseSweep(pen, cx, cy, radius, 0, 0, -radius, -start, -angle, false);
  }
  // The last piece ends exactly on the next vertex.
  pen.x = x2;
  pen.y = y2;
}

// --- Splines --------------------------------------------------------------------------------

namespace {

struct SplineCurve {
  int degree;
  const double* knots;
  const double* points;  // x, y, weight
  int count;
};

// The point at parameter u of knot span `span` (knots[span] <= u <=
// knots[span + 1]), by de Boor's rule in homogeneous coordinates.
void SplinePoint(const SplineCurve& curve, int span, double u, double& x, double& y) {
  const int p = curve.degree;
  double dx[kMaxSplineDegree + 1], dy[kMaxSplineDegree + 1], dw[kMaxSplineDegree + 1];
  for (int j = 0; j <= p; ++j) {
    const double* point = curve.points + 3 * (j + span - p);
    dw[j] = point[2];
    dx[j] = point[0] * point[2];
    dy[j] = point[1] * point[2];
  }
  const double* t = curve.knots;
  for (int r = 1; r <= p; ++r) {
    for (int j = p; j >= r; --j) {
      const double left = t[j + span - p];
      const double width = t[j + 1 + span - r] - left;
      const double alpha = width > 0 ? (u - left) / width : 0;
      dx[j] = (1 - alpha) * dx[j - 1] + alpha * dx[j];
      dy[j] = (1 - alpha) * dy[j - 1] + alpha * dy[j];
      dw[j] = (1 - alpha) * dw[j - 1] + alpha * dw[j];
    }
  }
  x = dx[p] / dw[p];
  y = dy[p] / dw[p];
}

// Halves the parameter range until the curve's middle and quarters lie
// within the tolerance of the straight piece.
void RefineSpan(DxfPen& pen, const SplineCurve& curve, int span, double u0, double x0, double y0,
                double u1, double x1, double y1, int depth, int64_t& pieces) {
  double mx, my;
  const double um = (u0 + u1) / 2;
  SplinePoint(curve, span, um, mx, my);
  // A pen that gathers points and is full takes no more; past the picture's
  // budget for curves a span is one piece.
  DxfReaderState& state = *pen.state;
  ++state.curveWork;
  bool flat = depth >= kMaxSplineDepth || pieces >= kMaxSplinePieces ||
              (pen.collect && pen.collected >= pen.capacity) ||
              state.curveWork >= state.curveWorkLimit;
  if (!flat) {
    const double dx = x1 - x0, dy = y1 - y0;
    const double length = std::hypot(dx, dy);
    auto off = [&](double px, double py) {
      if (!(length > 0)) return std::hypot(px - x0, py - y0);
      return std::fabs((px - x0) * dy - (py - y0) * dx) / length;
    };
    double qx, qy, rx, ry;
    SplinePoint(curve, span, (u0 + um) / 2, qx, qy);
    SplinePoint(curve, span, (um + u1) / 2, rx, ry);
    const double worst = std::fmax(off(mx, my), std::fmax(off(qx, qy), off(rx, ry)));
    flat = !(worst > pen.tolerance);  // NaN points end the refinement
  }
  if (flat) {
    PenTo(pen, x1, y1);
    ++pieces;
    return;
  }
  RefineSpan(pen, curve, span, u0, x0, y0, um, mx, my, depth + 1, pieces);
  RefineSpan(pen, curve, span, um, mx, my, u1, x1, y1, depth + 1, pieces);
}

bool KnotsUsable(const double* knots, int knotCount, int degree, int count) {
  if (!knots || knotCount != count + degree + 1) return false;
  for (int i = 0; i < knotCount; ++i) {
    if (!std::isfinite(knots[i])) return false;
    if (i > 0 && knots[i] < knots[i - 1]) return false;
  }
  return knots[degree] < knots[count];
}

}  // namespace

bool FlattenSpline(DxfPen& pen, int degree, const double* knots, int knotCount,
                   const double* points, int pointCount) {
  if (pointCount < 1) return false;
  LiftPen(pen);
  if (degree > pointCount - 1) degree = pointCount - 1;
  if (degree < 1 || degree > kMaxSplineDegree) {
    // No curve can be made of these: its control points, joined.
    for (int i = 0; i < pointCount; ++i) PenTo(pen, points[3 * i], points[3 * i + 1]);
    return true;
  }
  // Knots that do not fit the points, or run backwards, give way to a
  // clamped uniform vector, which every writer's knots mostly are.
  const int knotsNeeded = pointCount + degree + 1;
  double* uniform = nullptr;
  const size_t mark = pen.state->arena.used;
  if (!KnotsUsable(knots, knotCount, degree, pointCount)) {
    uniform = static_cast<double*>(ArenaTake(pen.state->arena, sizeof(double) * knotsNeeded));
    if (!uniform) {
      pen.state->arena.used = mark;
      pen.state->arena.full = false;
      return false;
    }
    for (int i = 0; i < knotsNeeded; ++i) {
      if (i <= degree)
        uniform[i] = 0;
      else if (i >= pointCount)
        uniform[i] = 1;
      else
        uniform[i] = static_cast<double>(i - degree) / (pointCount - degree);
    }
    knots = uniform;
  }
  // The curve lies within its control points' hull (weights are
  // positive).
  double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
  for (int i = 0; i < pointCount; ++i) {
    minX = std::fmin(minX, points[3 * i]), maxX = std::fmax(maxX, points[3 * i]);
    minY = std::fmin(minY, points[3 * i + 1]), maxY = std::fmax(maxY, points[3 * i + 1]);
  }
  if (PenSkips(pen, minX, minY, maxX, maxY)) {
    pen.state->arena.used = mark;
    return true;
  }
  // Measuring a curve of no given size: a ten-thousandth of its control
  // points' extent.
  const double tolerance = pen.tolerance;
  if (!(pen.tolerance > 0)) pen.tolerance = std::hypot(maxX - minX, maxY - minY) * 1e-4;
  const SplineCurve curve{degree, knots, points, pointCount};
  int64_t pieces = 0;
  bool started = false;
  for (int span = degree; span < pointCount; ++span) {
    const double u0 = knots[span], u1 = knots[span + 1];
    if (!(u1 > u0)) continue;
    double x0, y0, x1, y1;
    SplinePoint(curve, span, u0, x0, y0);
    SplinePoint(curve, span, u1, x1, y1);
    if (!started) PenTo(pen, x0, y0);
    started = true;
    RefineSpan(pen, curve, span, u0, x0, y0, u1, x1, y1, 0, pieces);
  }
  // A spline that reached the picture's budget for curves, or began past it.
  if (pen.state->curveWork >= pen.state->curveWorkLimit) ++pen.state->curvesCoarse;
  pen.tolerance = tolerance;
  pen.state->arena.used = mark;
  return started;
}

// --- Fit points -----------------------------------------------------------------------------

namespace {

// The p + 1 B-spline basis functions that are not zero at u in knot span
// `span`.
void BasisFunctions(int span, double u, int p, const double* knots, double* n) {
  double left[4], right[4];
  n[0] = 1;
  for (int j = 1; j <= p; ++j) {
    left[j] = u - knots[span + 1 - j];
    right[j] = knots[span + j] - u;
    double saved = 0;
    for (int r = 0; r < j; ++r) {
      const double width = right[r + 1] + left[j - r];
      const double term = width != 0 ? n[r] / width : 0;
      n[r] = saved + right[r + 1] * term;
      saved = left[j - r] * term;
    }
    n[j] = saved;
  }
}

}  // namespace

namespace {

double Cross(double ax, double ay, double bx, double by) {
  return std::fabs(ax * by - ay * bx);
}

// The unit tangent at fit point k from the chords about it (Akima's five
// points): q[k] is the chord into point k, with two more made up at each
// end by going on as the last two chords go.
void EstimateTangent(const double* q, int k, double* tangent) {
  const double* a = q + 2 * k;  // q[k - 1], q[k], q[k + 1], q[k + 2]
  const double before = Cross(a[0], a[1], a[2], a[3]);
  const double after = Cross(a[4], a[5], a[6], a[7]);
  const double alpha = before + after > 0 ? before / (before + after) : 0.5;
  const double x = (1 - alpha) * a[2] + alpha * a[4];
  const double y = (1 - alpha) * a[3] + alpha * a[5];
  const double length = std::hypot(x, y);
  tangent[0] = length > 0 ? x / length : 0;
  tangent[1] = length > 0 ? y / length : 0;
}

}  // namespace

void FlattenFitPoints(DxfPen& pen, DxfArena& arena, const double* points, int count,
                      const double* startTangent, const double* endTangent) {
  const size_t mark = arena.used;
  auto fail = [&] {
    arena.used = mark;
    arena.full = false;
  };
  // Repeated points are left out; finite ones only.
  auto* f = static_cast<double*>(ArenaTake(arena, sizeof(double) * 2 * (count + 1)));
  if (!f) return fail();
  int n = 0;
  for (int i = 0; i < count; ++i) {
    const double x = points[2 * i], y = points[2 * i + 1];
    if (!std::isfinite(x) || !std::isfinite(y)) continue;
    if (n > 0 && x == f[2 * n - 2] && y == f[2 * n - 1]) continue;
    f[2 * n] = x;
    f[2 * n + 1] = y;
    ++n;
  }
  LiftPen(pen);
  if (n < 3) {
    for (int i = 0; i < n; ++i) PenTo(pen, f[2 * i], f[2 * i + 1]);
    return fail();
  }
  // A cubic through every point, as CAD programs make it: the parameters
  // spaced as the chords and the knots at the points themselves, with the
  // tangents at both ends given or estimated, each as long as the whole
  // chain of chords. Points 0 to last; control points 0 to last + 2.
  const int last = n - 1;
  const int controls = n + 2;
  const int knotCount = controls + 4;
  auto* u = static_cast<double*>(ArenaTake(arena, sizeof(double) * n));
  auto* q = static_cast<double*>(ArenaTake(arena, sizeof(double) * 2 * (n + 4)));
  auto* knots = static_cast<double*>(ArenaTake(arena, sizeof(double) * knotCount));
  auto* band = static_cast<double*>(ArenaTake(arena, sizeof(double) * 7 * controls));
  auto* control = static_cast<double*>(ArenaTake(arena, sizeof(double) * 3 * controls));
  if (!u || !q || !knots || !band || !control) return fail();
  // q[2 + k] holds the chord into point k (k = 1 to last), two made up ones
  // at each end.
  double total = 0;
  for (int k = 1; k <= last; ++k) {
    double* chord = q + 2 * (k + 1);
    chord[0] = f[2 * k] - f[2 * k - 2];
    chord[1] = f[2 * k + 1] - f[2 * k - 1];
    total += std::hypot(chord[0], chord[1]);
  }
  for (int axis = 0; axis < 2; ++axis) {
    q[2 + axis] = 2 * q[4 + axis] - q[6 + axis];
    q[axis] = 2 * q[2 + axis] - q[4 + axis];
    q[2 * (last + 2) + axis] = 2 * q[2 * (last + 1) + axis] - q[2 * last + axis];
    q[2 * (last + 3) + axis] = 2 * q[2 * (last + 2) + axis] - q[2 * (last + 1) + axis];
  }
  if (!(total > 0) || !std::isfinite(total)) return fail();
  u[0] = 0;
  double run = 0;
  for (int k = 1; k <= last; ++k) {
    run += std::hypot(q[2 * (k + 1)], q[2 * (k + 1) + 1]);
    u[k] = k == last ? 1 : run / total;
  }
  double start[2], end[2];
  if (startTangent && std::hypot(startTangent[0], startTangent[1]) > 0) {
    const double length = std::hypot(startTangent[0], startTangent[1]);
    start[0] = startTangent[0] / length, start[1] = startTangent[1] / length;
  } else {
    EstimateTangent(q, 0, start);
  }
  if (endTangent && std::hypot(endTangent[0], endTangent[1]) > 0) {
    const double length = std::hypot(endTangent[0], endTangent[1]);
    end[0] = endTangent[0] / length, end[1] = endTangent[1] / length;
  } else {
    EstimateTangent(q, last, end);
  }
  for (int i = 0; i < 4; ++i) {
    knots[i] = 0;
    knots[knotCount - 1 - i] = 1;
  }
  for (int k = 1; k < last; ++k) knots[3 + k] = u[k];
  // The first two and last two control points follow from the ends and
  // their tangents; each point between gives one row of the banded system,
  // band[row][column - row + 3].
  std::memset(band, 0, sizeof(double) * 7 * controls);
  auto row = [&](int r, int column) -> double& { return band[7 * r + column - r + 3]; };
  row(0, 0) = 1;
  control[0] = f[0], control[1] = f[1];
  row(1, 1) = 1;
  control[3] = f[0] + u[1] / 3 * total * start[0];
  control[4] = f[1] + u[1] / 3 * total * start[1];
  for (int k = 1; k < last; ++k) {
    const int span = 3 + k;  // the knot span that u[k] starts
    double basis[4];
    BasisFunctions(span, u[k], 3, knots, basis);
    for (int j = 0; j < 4; ++j) {
      const int column = span - 3 + j;
      if (column - (k + 1) >= -3 && column - (k + 1) <= 3) row(k + 1, column) = basis[j];
    }
    control[3 * (k + 1)] = f[2 * k];
    control[3 * (k + 1) + 1] = f[2 * k + 1];
  }
  row(controls - 2, controls - 2) = 1;
  control[3 * (controls - 2)] = f[2 * last] - (1 - u[last - 1]) / 3 * total * end[0];
  control[3 * (controls - 2) + 1] = f[2 * last + 1] - (1 - u[last - 1]) / 3 * total * end[1];
  row(controls - 1, controls - 1) = 1;
  control[3 * (controls - 1)] = f[2 * last];
  control[3 * (controls - 1) + 1] = f[2 * last + 1];
  // Gaussian elimination within the band; the matrix of an interpolation
  // like this one needs no pivoting.
  for (int k = 0; k < controls; ++k) {
    const double pivot = row(k, k);
    if (!(std::fabs(pivot) > 1e-300)) continue;
    for (int r = k + 1; r <= k + 3 && r < controls; ++r) {
      const double factor = row(r, k) / pivot;
      if (factor == 0) continue;
      for (int column = k; column <= k + 3 && column < controls; ++column)
        row(r, column) -= factor * row(k, column);
      control[3 * r] -= factor * control[3 * k];
      control[3 * r + 1] -= factor * control[3 * k + 1];
    }
  }
  for (int k = controls - 1; k >= 0; --k) {
    double x = control[3 * k], y = control[3 * k + 1];
    for (int column = k + 1; column <= k + 3 && column < controls; ++column) {
      x -= row(k, column) * control[3 * column];
      y -= row(k, column) * control[3 * column + 1];
    }
    const double pivot = row(k, k);
    control[3 * k] = std::fabs(pivot) > 1e-300 ? x / pivot : x;
    control[3 * k + 1] = std::fabs(pivot) > 1e-300 ? y / pivot : y;
    control[3 * k + 2] = 1;
  }
  FlattenSpline(pen, 3, knots, knotCount, control, controls);
  arena.used = mark;
}

// --- Spline groups ----------------------------------------------------------------------

void CountSplineGroup(DxfSpline& spline, int32_t code) {
  spline.knotCount += code == 40;
  spline.pointCount += code == 10;
  spline.fitCount += code == 11;
}

bool StartSpline(DxfSpline& spline, DxfArena& arena) {
  spline.knots = static_cast<double*>(ArenaTake(arena, sizeof(double) * (spline.knotCount + 1)));
  spline.points =
      static_cast<double*>(ArenaTake(arena, sizeof(double) * 3 * (spline.pointCount + 1)));
  spline.fit = static_cast<double*>(ArenaTake(arena, sizeof(double) * 2 * (spline.fitCount + 1)));
  // Counted again as the groups are taken.
  spline.knotCount = spline.pointCount = spline.fitCount = spline.weightCount = 0;
  return spline.knots && spline.points && spline.fit;
}

void TakeSplineGroup(DxfSpline& spline, int32_t code, double value) {
  double* point = spline.points + 3 * (spline.pointCount - 1);
  double* fit = spline.fit + 2 * (spline.fitCount - 1);
  if (code == spline.degreeCode) {
    spline.degree = DxfInt(std::fmax(-1, std::fmin(value, 99)));
  } else if (code == spline.weightCode) {
    // Weights come in the control points' order, before or after them.
    spline.points[3 * spline.weightCount++ + 2] = value;
  } else if (code == 40) {
    spline.knots[spline.knotCount++] = value;
  } else if (code == 10) {
    point += 3;
    point[0] = value, point[1] = 0;
    if (++spline.pointCount > spline.weightCount) point[2] = 1;
  } else if (code == 20 && spline.pointCount > 0) {
    point[1] = value;
  } else if (code == 11) {
    fit += 2;
    fit[0] = value, fit[1] = 0;
    ++spline.fitCount;
  } else if (code == 21 && spline.fitCount > 0) {
    fit[1] = value;
  } else if (code == 12 || code == 13) {
    spline.tangent[code - 12][0] = value;
    spline.tangentGiven[code - 12] = true;
  } else if (code == 22 || code == 23) {
    spline.tangent[code - 22][1] = value;
  }
}

void FlattenSplineData(DxfPen& pen, DxfArena& arena, DxfSpline& spline) {
  bool weighted = spline.weightCount == spline.pointCount;
  for (int i = 0; i < spline.pointCount && weighted; ++i)
    weighted = spline.points[3 * i + 2] > 0 && std::isfinite(spline.points[3 * i + 2]);
  for (int i = 0; i < spline.pointCount && !weighted; ++i) spline.points[3 * i + 2] = 1;
  if (spline.pointCount > 0) {
    FlattenSpline(pen, spline.degree, spline.knots, spline.knotCount, spline.points,
                  spline.pointCount);
    return;
  }
  FlattenFitPoints(pen, arena, spline.fit, spline.fitCount,
                   spline.tangentGiven[0] ? spline.tangent[0] : nullptr,
                   spline.tangentGiven[1] ? spline.tangent[1] : nullptr);
}
