// HATCH: its boundary paths drawn as outlines, filled as a SOLID is when the
// hatch is solid, or crossed by its pattern's lines cut to the boundary.
//
// The groups come in a fixed order whose codes mean different things in
// different places (10 is the elevation point, a vertex, an edge's start,
// a spline's control point and a seed point), so the paths are found in one
// walk over the groups and each edge is read again from where it starts.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "dxf/dxf_internal.h"

namespace {

// Points of all boundaries of one hatch at most (16 bytes each, touched
// only as far as used).
constexpr int kMaxHatchPoints = 4 << 20;
constexpr int kMaxLoops = 1 << 16;
// Lines of one pattern family drawn at most; a finer family draws every
// n-th line. And the dashes and gaps of one hatch at most: beyond, lines
// are whole.
constexpr int64_t kMaxPatternLines = 4096;
constexpr int64_t kMaxDashes = 200000;
// Crossings of pattern lines with boundary pieces worked out at most.
constexpr double kMaxCrossingWork = 4e6;

// Where a walk over the groups is.
enum class HatchPart { kHeader, kPolylinePath, kEdgePath, kAfterPaths };

struct Loop {
  int first, count;  // points in the point list
  int flags;         // group 92
};

struct Boundaries {
  double* points;  // x, y pairs
  int count;
  Loop* loops;
  int loopCount;
};

// What is being read of a path: a polyline path's vertices, an edge, or a
// spline edge.
enum class Piece { kPolylinePath, kEdge, kSplineEdge };

// Whether the group ends the piece being read: a new edge (72 starts one in
// an edge path, but says whether there are bulges in a polyline path), a new
// path, the count of source objects (97, which counts a spline edge's fit
// points inside one), or the groups after the paths.
bool EndsPiece(int32_t code, Piece piece) {
  if (code == 92 || code == 75 || code == 78 || code == 98) return true;
  if (code == 72) return piece != Piece::kPolylinePath;
  return code == 97 && piece != Piece::kSplineEdge;
}

// The next group unless it ends the piece; the cursor stays before it then.
bool NextInPiece(DxfGroupCursor& cursor, DxfGroup& group, Piece piece) {
  DxfGroupCursor ahead = cursor;
  const char* text;
  if (!NextGroup(ahead, group, &text) || EndsPiece(group.code, piece)) return false;
  cursor = ahead;
  return true;
}

// One edge of an edge path, whose type group (72) the cursor has just
// passed, into the pen.
void FlattenEdge(DxfPen& pen, DxfReaderState& state, int type, DxfGroupCursor& cursor) {
  DxfGroup group;
  if (type == 4) {
    // A spline: its degree in 94, its weights in 42.
    DxfSpline spline{94, 42, 3, nullptr, nullptr,          nullptr,
                     0,  0,  0, 0,       {{0, 0}, {0, 0}}, {false, false}};
    const DxfGroupCursor start = cursor;
    while (NextInPiece(cursor, group, Piece::kSplineEdge)) CountSplineGroup(spline, group.code);
    const size_t mark = state.arena.used;
    if (StartSpline(spline, state.arena)) {
      DxfGroupCursor at = start;
      while (NextInPiece(at, group, Piece::kSplineEdge))
        TakeSplineGroup(spline, group.code, group.value);
      FlattenSplineData(pen, state.arena, spline);
    }
    state.arena.used = mark;
    state.arena.full = false;
    return;
  }
  double v[7] = {0, 0, 0, 0, 0, 0, 0};  // 10 20 11 21 40 50 51
  bool counterClockwise = true;
  while (NextInPiece(cursor, group, Piece::kEdge)) {
    switch (group.code) {
      case 10:
        v[0] = group.value;
        break;
      case 20:
        v[1] = group.value;
        break;
      case 11:
        v[2] = group.value;
        break;
      case 21:
        v[3] = group.value;
        break;
      case 40:
        v[4] = group.value;
        break;
      case 50:
        v[5] = group.value;
        break;
      case 51:
        v[6] = group.value;
        break;
      case 73:
        counterClockwise = group.value != 0;
        break;
      default:
        break;
    }
  }
  if (type == 1) {  // a line
    PenTo(pen, v[0], v[1]);
    PenTo(pen, v[2], v[3]);
    return;
  }
  if (type != 2 && type != 3) return;
  // A circular arc (radius 40), or an elliptic one (major axis end 11, 21
  // and minor ratio 40); angles in degrees.
  double majorX = v[4], majorY = 0, minorX = 0, minorY = v[4];
  if (type == 3) {
    majorX = v[2], majorY = v[3];
    minorX = -v[4] * v[3], minorY = v[4] * v[2];
  }
  double from = v[5] * kDegree, to = v[6] * kDegree;
  if (!counterClockwise) {
    // A clockwise arc gives its angles mirrored: the same arc with its minor
    // axis turned over.
    from = -from, to = -to;
    minorX = -minorX, minorY = -minorY;
  }
  FlattenEllipse(pen, v[0], v[1], majorX, majorY, minorX, minorY, from, to);
}

// One path of a polyline's vertices, with their bulges when group 72 says
// so; always closed.
void FlattenPolylinePath(DxfPen& pen, DxfGroupCursor& cursor) {
  DxfGroup group;
  bool bulges = false, pending = false, any = false;
  double x = 0, y = 0, b = 0;                  // the vertex being read
  double lastX = 0, lastY = 0, lastBulge = 0;  // the one before it
  double firstX = 0, firstY = 0;
  auto emit = [&](double px, double py, double pb) {
    if (!any) {
      PenTo(pen, px, py);
      firstX = px, firstY = py;
      any = true;
    } else if (bulges && lastBulge != 0) {
      FlattenBulge(pen, lastX, lastY, px, py, lastBulge);
    } else {
      PenTo(pen, px, py);
    }
    lastX = px, lastY = py, lastBulge = pb;
  };
  while (NextInPiece(cursor, group, Piece::kPolylinePath)) {
    if (group.code == 72 && !pending) bulges = group.value != 0;
    if (group.code == 10) {
      if (pending) emit(x, y, b);
      pending = true;
      x = group.value, y = 0, b = 0;
    }
    if (group.code == 20) y = group.value;
    if (group.code == 42) b = group.value;
  }
  if (pending) emit(x, y, b);
  if (any && (lastX != firstX || lastY != firstY || (bulges && lastBulge != 0)))
    emit(firstX, firstY, 0);
}

// The boundaries as point lists in the arena, one loop for each path.
Boundaries GatherBoundaries(DxfReaderState& state, const DxfEntityRecord* record,
                            const DxfTransform& axes) {
  Boundaries b{nullptr, 0, nullptr, 0};
  b.loops = static_cast<Loop*>(ArenaTake(state.arena, sizeof(Loop) * kMaxLoops));
  b.points = static_cast<double*>(ArenaTake(state.arena, sizeof(double) * 2 * kMaxHatchPoints));
  if (!b.loops || !b.points) return {nullptr, 0, nullptr, 0};
  DxfPen pen = StartPen(state, axes, DxfStroke::kLineStroke, 0);
  pen.collect = b.points;
  pen.capacity = kMaxHatchPoints;
  DxfGroupCursor cursor = GroupsOf(record);
  DxfGroup group;
  const char* text;
  bool inPaths = false;
  while (NextGroup(cursor, group, &text)) {
    if (group.code == 75 || group.code == 78 || group.code == 98) inPaths = false;
    if (group.code == 92 && b.loopCount < kMaxLoops) {
      inPaths = true;
      Loop& loop = b.loops[b.loopCount++];
      loop = {pen.collected, 0, DxfInt(group.value)};
      if (loop.flags & 2) FlattenPolylinePath(pen, cursor);
      loop.count = pen.collected - loop.first;
      continue;
    }
    if (inPaths && group.code == 72) {
      FlattenEdge(pen, state, DxfInt(group.value), cursor);
      b.loops[b.loopCount - 1].count = pen.collected - b.loops[b.loopCount - 1].first;
    }
  }
  b.count = pen.collected;
  return b;
}

// Whether a loop takes part in the fill and the pattern, as the hatch's
// style (75) says: every loop (0, islands inside islands alternate), the
// outer and the outermost ones (1), or only the outer ones (2).
bool LoopCounts(const Boundaries& b, int index, int style) {
  const int flags = b.loops[index].flags;
  if (style == 0) return true;
  int wanted = style == 1 ? (1 | 16) : 1;
  bool anyFlagged = false;
  for (int i = 0; i < b.loopCount; ++i) anyFlagged |= (b.loops[i].flags & wanted) != 0;
  if (!anyFlagged) return style == 1 || index == 0;
  return (flags & wanted) != 0;
}

// Whether the point lies inside the loop (even-odd).
bool InsideLoop(const Boundaries& b, const Loop& loop, double x, double y) {
  bool inside = false;
  for (int j = 0, k = loop.count - 1; j < loop.count; k = j++) {
    const double* p = b.points + 2 * (loop.first + j);
    const double* q = b.points + 2 * (loop.first + k);
    if ((p[1] > y) != (q[1] > y) && x < (q[0] - p[0]) * (y - p[1]) / (q[1] - p[1]) + p[0])
      inside = !inside;
  }
  return inside;
}

// Loops of a hatch drawn as one fill at most: beyond, the nesting of loops
// is not worked out.
constexpr int kMaxNestedLoops = 256;

// The counted loops as polygons for an even-odd fill: each outer loop (in
// an even number of others) with the loops right inside it, its islands.
// Each island is reached from the outer loop's first point and left back to
// it, and those two edges cancel each other; outer loops apart from each
// other are filled apart, so that no such edge crosses the empty space
// between them.
void FillLoops(DxfReaderState& state, const DxfTransform& axes, const Boundaries& b, int style) {
  const size_t mark = state.arena.used;
  auto* polygon = static_cast<double*>(
      ArenaTake(state.arena, sizeof(double) * 2 * (b.count + 3 * b.loopCount + 1)));
  auto* depth = static_cast<int*>(ArenaTake(state.arena, sizeof(int) * (b.loopCount + 1)));
  if (!polygon || !depth) {
    state.arena.used = mark;
    state.arena.full = false;
    return;
  }
  int counted = 0;
  for (int i = 0; i < b.loopCount; ++i) {
    depth[i] = -1;  // not filled
    if (b.loops[i].count >= 3 && LoopCounts(b, i, style)) depth[i] = 0, ++counted;
  }
  const bool nested = counted > 1 && counted <= kMaxNestedLoops;
  if (nested) {
    for (int i = 0; i < b.loopCount; ++i) {
      if (depth[i] < 0) continue;
      const double* p = b.points + 2 * b.loops[i].first;
      for (int j = 0; j < b.loopCount; ++j)
        if (j != i && depth[j] >= 0 && InsideLoop(b, b.loops[j], p[0], p[1])) ++depth[i];
    }
  }
  // The loops of the group of outer loop `outer` (all of them when the
  // nesting is not worked out).
  auto inGroup = [&](int outer, int i) {
    if (depth[i] < 0) return false;
    if (!nested || i == outer) return true;
    const double* p = b.points + 2 * b.loops[i].first;
    return depth[i] == depth[outer] + 1 && InsideLoop(b, b.loops[outer], p[0], p[1]);
  };
  for (int outer = 0; outer < b.loopCount; ++outer) {
    if (depth[outer] < 0 || (nested && depth[outer] % 2 != 0)) continue;
    int n = 0;
    double anchorX = 0, anchorY = 0;
    for (int i = nested ? outer : 0; i < b.loopCount; ++i) {
      if (!inGroup(outer, i)) continue;
      const Loop& loop = b.loops[i];
      const double* p = b.points + 2 * loop.first;
      if (n == 0) {
        anchorX = p[0], anchorY = p[1];
      } else if (polygon[2 * n - 2] != anchorX || polygon[2 * n - 1] != anchorY) {
        polygon[2 * n] = anchorX, polygon[2 * n + 1] = anchorY, ++n;
      }
      for (int j = 0; j < loop.count; ++j)
        polygon[2 * n] = p[2 * j], polygon[2 * n + 1] = p[2 * j + 1], ++n;
      // Back to the loop's first point, where the way back to the anchor
      // starts.
      if (p[2 * loop.count - 2] != p[0] || p[2 * loop.count - 1] != p[1])
        polygon[2 * n] = p[0], polygon[2 * n + 1] = p[1], ++n;
    }
    if (n > 0 && (polygon[2 * n - 2] != anchorX || polygon[2 * n - 1] != anchorY))
      polygon[2 * n] = anchorX, polygon[2 * n + 1] = anchorY, ++n;
    if (n >= 3) OutputFill(state, axes, polygon, n);
    if (!nested) break;
  }
  state.arena.used = mark;
}

// One family of the pattern: parallel lines through the base point, each
// the offset from the one before, dashed as the dash lengths say (a
// positive length drawn, a negative one a gap, zero a dot), cut to the
// inside of the counted loops.
void DrawPatternFamily(DxfReaderState& state, const DxfTransform& axes, const Boundaries& b,
                       int style, double angle, double baseX, double baseY, double offsetX,
                       double offsetY, const double* dashes, int dashCount, int64_t& dashBudget) {
  const double dx = std::cos(angle * kDegree), dy = std::sin(angle * kDegree);
  const double nx = -dy, ny = dx;
  const double spacing = offsetX * nx + offsetY * ny;  // between lines
  const double shift = offsetX * dx + offsetY * dy;    // of the dashes, line to line
  if (!(std::fabs(spacing) > 0) || !std::isfinite(spacing) || !std::isfinite(shift)) return;
  // The lines that cross the boundaries' box.
  double low = INFINITY, high = -INFINITY;
  double start = INFINITY, end = -INFINITY;  // along the lines
  int counted = 0;
  for (int i = 0; i < b.loopCount; ++i) {
    if (!LoopCounts(b, i, style)) continue;
    const Loop& loop = b.loops[i];
    for (int j = 0; j < loop.count; ++j) {
      const double* p = b.points + 2 * (loop.first + j);
      const double across = (p[0] - baseX) * nx + (p[1] - baseY) * ny;
      low = std::fmin(low, across), high = std::fmax(high, across);
      const double along = p[0] * dx + p[1] * dy;
      start = std::fmin(start, along), end = std::fmax(end, along);
    }
    counted += loop.count;
  }
  if (!(high >= low) || !std::isfinite(high - low) || counted < 3) return;
  double first = std::ceil(std::fmin(low / spacing, high / spacing));
  double last = std::floor(std::fmax(low / spacing, high / spacing));
  // A spacing near the smallest double puts the boundary at infinitely many
  // lines.
  if (!std::isfinite(first) || !std::isfinite(last) || !(last >= first) || last - first > 1e12)
    return;
  double step = std::ceil((last - first + 1) / kMaxPatternLines);
  if (step < 1) step = 1;
  // Lines less than half a pixel apart in the window paint the same as every
  // other one of them: no more are drawn. (The spacing after the transform:
  // the distance between the lines the linear part A makes of two parallel
  // lines is the spacing times |det A| / |(d nx - c ny, a ny - b nx)|.)
  const double det = axes.xx * axes.yy - axes.xy * axes.yx;
  const double normalX = axes.yy * nx - axes.yx * ny, normalY = axes.xx * ny - axes.xy * nx;
  const double pixels =
      std::fabs(spacing * det) * state.scale / std::sqrt(normalX * normalX + normalY * normalY);
  if (pixels > 0 && pixels < 0.5) step = std::fmax(step, std::ceil(0.5 / pixels));
  if ((last - first + 1) / step * counted > kMaxCrossingWork)
    step = std::ceil((last - first + 1) * counted / kMaxCrossingWork);
  double dashLength = 0;
  bool anyDrawn = dashCount == 0;
  for (int i = 0; i < dashCount; ++i) {
    dashLength += std::fabs(dashes[i]);
    anyDrawn = anyDrawn || dashes[i] >= 0;
  }
  // Gaps alone draw nothing.
  if (!anyDrawn) return;
  // Pixels in the window to a unit along the lines.
  const double linePixels =
      state.scale * std::hypot(axes.xx * dx + axes.xy * dy, axes.yx * dx + axes.yy * dy);
  // Dashes that repeat within a pixel in the window paint a whole line: it is
  // drawn as one.
  const double periodPixels = dashLength * linePixels;
  const bool dashed =
      dashCount > 0 && dashLength > 0 && std::isfinite(dashLength) && !(periodPixels < 1);
  // Counted in whole lines: far from the origin a step can be too small
  // to move a double.
  const int64_t lines = static_cast<int64_t>((last - first) / step) + 1;
  // The picture's budget for patterns: a family that would pass it is left
  // out whole, so that what is drawn of a pattern is never a part of it.
  // A line's work is its crossings and its pixels, at most the boundaries'
  // length along it and never more than the window's diagonal.
  const double diagonal = std::hypot(state.screenX1 + 1.0, state.screenY1 + 1.0);
  const double work = static_cast<double>(lines) *
                      (counted + std::fmin(std::fabs((end - start) * linePixels), diagonal));
  if (state.patternWork + work > state.patternWorkLimit) {
    ++state.patternsLeftOut;
    return;
  }
  state.patternWork += work;
  const size_t mark = state.arena.used;
  auto* crossings = static_cast<double*>(ArenaTake(state.arena, sizeof(double) * (counted + 1)));
  if (!crossings) {
    state.arena.used = mark;
    state.arena.full = false;
    return;
  }
  for (int64_t line = 0; line < lines; ++line) {
    const double k = first + static_cast<double>(line) * step;
    const double ox = baseX + k * offsetX, oy = baseY + k * offsetY;
    // Where the line crosses each boundary piece, along the line.
    int n = 0;
    for (int i = 0; i < b.loopCount; ++i) {
      if (!LoopCounts(b, i, style)) continue;
      const Loop& loop = b.loops[i];
      for (int j = 0; j < loop.count; ++j) {
        const double* p = b.points + 2 * (loop.first + j);
        const double* q = b.points + 2 * (loop.first + (j + 1) % loop.count);
        const double sp = (p[0] - ox) * nx + (p[1] - oy) * ny;
        const double sq = (q[0] - ox) * nx + (q[1] - oy) * ny;
        if ((sp > 0) == (sq > 0)) continue;
        const double u = sp / (sp - sq);
        const double cx = p[0] + u * (q[0] - p[0]), cy = p[1] + u * (q[1] - p[1]);
        // Points far beyond a double's range cross nowhere that can be
        // told.
        const double along = (cx - ox) * dx + (cy - oy) * dy;
        if (std::isfinite(along)) crossings[n++] = along;
      }
    }
    std::sort(crossings, crossings + n);
    for (int i = 0; i + 1 < n; i += 2) {
      const double from = crossings[i], to = crossings[i + 1];
      if (!dashed || dashBudget <= 0) {
        OutputSegment(state, axes, ox + from * dx, oy + from * dy, ox + to * dx, oy + to * dy,
                      DxfStroke::kExact);
        continue;
      }
      // The dashes start at the line's origin, moved along by the shift.
      const double phase = k * shift;
      double at = phase + std::floor((from - phase) / dashLength) * dashLength;
      // Every dash and gap counts against the budget: far from the origin
      // a short one cannot move `at`.
      for (int d = 0; at < to && dashBudget > 0; d = (d + 1) % dashCount, --dashBudget) {
        const double length = std::fabs(dashes[d]);
        const double end = at + length;
        if (dashes[d] >= 0 && end >= from) {
          const double a = std::fmax(at, from), e = std::fmin(end, to);
          OutputSegment(state, axes, ox + a * dx, oy + a * dy, ox + e * dx, oy + e * dy,
                        DxfStroke::kExact);
        }
        at = end;
      }
    }
  }
  state.arena.used = mark;
}

}  // namespace

void PlaceHatch(DxfReaderState& state, const DxfEntityRecord* record, const DxfTransform& t) {
  const DxfTransform axes =
      Compose(t, NormalAxes(GroupValue(record, 210, 0), GroupValue(record, 220, 0),
                            GroupValue(record, 230, 1), GroupValue(record, 30, 0)));
  const size_t mark = state.arena.used;
  const Boundaries b = GatherBoundaries(state, record, axes);
  if (!b.points) {
    state.arena.used = mark;
    state.arena.full = false;
    return;
  }
  // The outlines; in the first pass they are the hatch's bounds.
  for (int i = 0; i < b.loopCount; ++i) {
    const Loop& loop = b.loops[i];
    for (int j = 0; j + 1 < loop.count; ++j) {
      const double* p = b.points + 2 * (loop.first + j);
      OutputSegment(state, axes, p[0], p[1], p[2], p[3], DxfStroke::kLineStroke);
    }
    if (loop.count > 2) {
      const double* p = b.points + 2 * (loop.first + loop.count - 1);
      const double* q = b.points + 2 * loop.first;
      if (p[0] != q[0] || p[1] != q[1])
        OutputSegment(state, axes, p[0], p[1], q[0], q[1], DxfStroke::kLineStroke);
    }
  }
  if (state.pass == DxfPass::kDraw) {
    int style = DxfInt(GroupValue(record, 75, 0));
    if (style < 0 || style > 2) style = 0;
    if (DxfInt(GroupValue(record, 70, 0)) & 1) {
      FillLoops(state, axes, b, style);
    } else {
      // The pattern's families: 53 starts one, then its base (43, 44),
      // offset (45, 46) and dashes (49).
      int64_t dashBudget = kMaxDashes;
      double family[5] = {0, 0, 0, 0, 0};
      double dashes[64];
      int dashCount = 0;
      bool open = false;
      auto finish = [&] {
        if (open)
          DrawPatternFamily(state, axes, b, style, family[0], family[1], family[2], family[3],
                            family[4], dashes, dashCount, dashBudget);
      };
      DxfGroupCursor cursor = GroupsOf(record);
      DxfGroup group;
      const char* text;
      bool afterPaths = false;
      while (NextGroup(cursor, group, &text)) {
        if (group.code == 78) afterPaths = true;
        if (!afterPaths) continue;
        if (group.code == 53) {
          finish();
          open = true;
          family[0] = group.value;
          family[1] = family[2] = family[3] = family[4] = 0;
          dashCount = 0;
        } else if (open && group.code >= 43 && group.code <= 46) {
          family[group.code - 42] = group.value;
        } else if (open && group.code == 49 && dashCount < 64) {
          dashes[dashCount++] = group.value;
        } else if (group.code == 98) {
          break;
        }
      }
      finish();
      state.patternWork += static_cast<double>(kMaxDashes - dashBudget);
    }
  }
  state.arena.used = mark;
}
