// The nine entity readers. Each reads on with the searches until it has its
// values, draws at once, and leaves the rest of the file to the scan loop. A
// search that runs into the end of the text leaves the entity undrawn.
#include <cmath>
#include <cstdint>

#include "common/clip16.h"
#include "common/rounding.h"
#include "dxf/dxf_internal.h"
#include "dxf/dxf_sketch.h"
#include "window/graph_window.h"

namespace {

// A group code line, then its number.
bool ReadGroup(DxfReaderState& state, const char* code, double& value) {
  if (!FindLine(state, code)) return false;
  value = ReadNumber(state);
  return true;
}

// The first point and its elevation (groups 10, 20, 30), as most entities
// begin.
bool ReadFirstPoint(DxfReaderState& state, double& x, double& y) {
  if (!ReadGroup(state, group::kX1, x) || !ReadGroup(state, group::kY1, y)) return false;
  ReadElevation(state, group::kZ1);
  return true;
}

bool Fits32(double value) {
  return value >= INT32_MIN && value <= INT32_MAX;
}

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

}  // namespace

void ReadLineEntity(DxfReaderState& state) {
  if (!ReadFirstPoint(state, state.x1, state.y1)) return;
  if (!SkipToLine(state, group::kX2)) return;
  state.x2 = ReadNumber(state);
  if (!ReadGroup(state, group::kY2, state.y2)) return;
  StrokeLine(state.sketched, MapX(state, state.x1), MapY(state, state.y1), MapX(state, state.x2),
             MapY(state, state.y2));
}

namespace {

// CIRCLE and ARC up to the radius.
bool ReadCentreAndRadius(DxfReaderState& state) {
  if (!ReadFirstPoint(state, state.x1, state.y1)) return false;
  if (!SkipToLine(state, group::kRadius)) return false;
  state.radius = ReadNumber(state);
  return true;
}

}  // namespace

void ReadCircleEntity(DxfReaderState& state) {
  if (!ReadCentreAndRadius(state)) return;
  StrokeCircle(state.sketched, MapX(state, state.x1), MapY(state, state.y1),
               MapRadius(state, state.radius));
}

void ReadArcEntity(DxfReaderState& state) {
  if (!ReadCentreAndRadius(state)) return;
  if (!ReadGroup(state, group::kStartAngle, state.startAngle) ||
      !ReadGroup(state, group::kEndAngle, state.endAngle))
    return;
  const double x = MapX(state, state.x1);
  const double y = MapY(state, state.y1);
  const double radius = MapRadius(state, state.radius);
  int16_t from, to;
  if (!Fits16(x) || !Fits16(y) || !Fits16(radius) ||
      !ArcAngles(state.startAngle, state.endAngle, &from, &to))
    return;
  DrawArc(static_cast<int16_t>(x), static_cast<int16_t>(y), from, to, static_cast<int16_t>(radius));
}

void ReadPointEntity(DxfReaderState& state) {
  double x, y;
  if (!ReadFirstPoint(state, x, y)) return;
  const double windowX = MapX(state, x);
  const double windowY = MapY(state, y);
  if (!Fits16(windowX) || !Fits16(windowY)) return;
  PlotPixel(static_cast<int16_t>(windowX), static_cast<int16_t>(windowY), state.pointColour);
}

void ReadTextEntity(DxfReaderState& state) {
  state.textHeight = 0;
  // The default layer's name comes before the point.
  if (!FindEitherLine(state, group::kTextHeight, kDefaultLayerName)) return;
  if (LineIs(state.searchLine, group::kTextHeight)) state.textHeight = ReadNumber(state);
  double x, y;
  if (!ReadFirstPoint(state, x, y)) return;
  if (!FindEitherLine(state, group::kTextHeight, group::kText)) return;
  if (LineIs(state.searchLine, group::kTextHeight)) {
    state.textHeight = ReadNumber(state);
    if (!FindEitherLine(state, group::kText, group::kEntityStart)) return;
  }
  ReadTextLine(state, state.textLine);
  if (!FindEitherLine(state, group::kRotation, group::kEntityStart)) return;
  state.rotation = 0;
  if (LineIs(state.searchLine, group::kRotation)) state.rotation = ReadNumber(state);
  // The height is in drawing units, not mapped.
  double size = RoundHalfEven(state.textHeight);
  if (!(size >= INT16_MIN)) size = INT16_MIN;  // NaN too
  if (size > INT16_MAX) size = INT16_MAX;
  SetTextFont(kArialFont, state.rotation != 0 ? 90 : 0, static_cast<int16_t>(size));
  SetTextAnchor(kAnchorLeft, kAnchorBottom);
  const double windowX = MapX(state, x);
  const double windowY = MapY(state, y);
  if (!Fits16(windowX) || !Fits16(windowY)) return;
  DrawText(static_cast<int16_t>(windowX), static_cast<int16_t>(windowY), state.textLine.text);
}

namespace {

// Group 5 and the handle that replaces the keyword line, which the closing
// segment looks at.
bool ReadHandle(DxfReaderState& state) {
  if (!FindEitherLine(state, group::kHandle, group::kEntityStart)) return false;
  if (LineIs(state.searchLine, group::kHandle)) ReadTextLine(state, state.keywordLine);
  return true;
}

}  // namespace

void ReadPolylineEntity(DxfReaderState& state) {
  if (!ReadHandle(state)) return;
  if (!ReadFirstPoint(state, state.x1, state.y1)) return;
  state.vertexState = kNoVertex;
  state.haveFirstVertex = false;
  do {
    if (!FindEitherLine(state, "VERTEX", "SEQEND")) return;
    if (LineIs(state.searchLine, "VERTEX")) {
      if (!ReadFirstPoint(state, state.x2, state.y2)) return;
      if (state.vertexState == kPreviousVertex) {
        StrokeLine(state.sketched, MapX(state, state.x1), MapY(state, state.y1),
                   MapX(state, state.x2), MapY(state, state.y2));
      } else {
        state.firstVertexX = state.x2;
        state.firstVertexY = state.y2;
        state.haveFirstVertex = true;
      }
      state.x1 = state.x2;
      state.y1 = state.y2;
      state.vertexState = kPreviousVertex;
    }
  } while (!LineIs(state.searchLine, "SEQEND"));
  // Without a vertex there is no first vertex to close to.
  if (LineIs(state.keywordLine, kClosingHandle) && state.haveFirstVertex)
    StrokeLine(state.sketched, MapX(state, state.x1), MapY(state, state.y1),
               MapX(state, state.firstVertexX), MapY(state, state.firstVertexY));
}

void ReadLightPolylineEntity(DxfReaderState& state) {
  if (!ReadHandle(state)) return;
  state.vertexState = kNoVertex;
  state.haveFirstVertex = false;
  while (!LineIs(state.searchLine, group::kEntityStart) && state.vertexState != kVertexListEnded) {
    if (!FindEitherLine(state, group::kX1, group::kEntityStart)) return;
    if (LineIs(state.searchLine, group::kEntityStart)) {
      state.vertexState = kVertexListEnded;
      break;
    }
    state.x2 = ReadNumber(state);
    if (!FindEitherLine(state, group::kY1, group::kEntityStart)) return;
    if (LineIs(state.searchLine, group::kY1))
      state.y2 = ReadNumber(state);
    else
      state.vertexState = kVertexListEnded;
    if (state.vertexState == kPreviousVertex) {
      DrawDxfLine(MapX(state, state.x1), MapY(state, state.y1), MapX(state, state.x2),
                  MapY(state, state.y2));
    } else if (state.vertexState == kNoVertex) {
      state.firstVertexX = state.x2;
      state.firstVertexY = state.y2;
      state.haveFirstVertex = true;
    }
    if (state.vertexState != kVertexListEnded) {
      state.vertexState = kPreviousVertex;
      state.x1 = state.x2;
      state.y1 = state.y2;
    }
  }
  if (LineIs(state.keywordLine, kClosingHandle) && state.haveFirstVertex)
    DrawDxfLine(MapX(state, state.x1), MapY(state, state.y1), MapX(state, state.firstVertexX),
                MapY(state, state.firstVertexY));
}

void ReadSolidEntity(DxfReaderState& state) {
  double(&c)[4][2] = state.corners;
  if (!ReadFirstPoint(state, c[0][0], c[0][1])) return;
  if (!SkipToLine(state, group::kX2)) return;
  c[1][0] = ReadNumber(state);
  if (!ReadGroup(state, group::kY2, c[1][1])) return;
  ReadElevation(state, group::kZ2);
  if (!SkipToLine(state, group::kX3)) return;
  c[2][0] = ReadNumber(state);
  if (!ReadGroup(state, group::kY3, c[2][1])) return;
  ReadElevation(state, group::kZ3);
  state.cornerCount = 3;
  if (!FindEitherLine(state, group::kX4, group::kEntityStart)) return;
  if (LineIs(state.searchLine, group::kX4)) {
    state.cornerCount = 4;
    c[3][0] = ReadNumber(state);
    if (!ReadGroup(state, group::kY4, c[3][1])) return;
    ReadElevation(state, group::kZ4);
  }
  SetFillMode(kSolidFill, state.pointColour);
  // The third and fourth corners of a DXF solid are the other way round
  // from an outline.
  const int order[2][4] = {{0, 1, 2, 0}, {0, 1, 3, 2}};
  GraphPoint points[4];
  const int count = state.cornerCount;
  for (int i = 0; i < count; ++i) {
    const double x = MapX(state, c[order[count - 3][i]][0]);
    const double y = MapY(state, c[order[count - 3][i]][1]);
    if (!Fits32(x) || !Fits32(y)) return;
    points[i] = {static_cast<int32_t>(x), static_cast<int32_t>(y)};
  }
  FillPolygon(count, points);
}

namespace {

// A face's flag value as its four edge bits; a value that is no 16-bit
// integer hides no edge.
int EdgeFlags(double value) {
  if (!(value >= INT16_MIN && value <= UINT16_MAX)) return 0;
  return static_cast<int>(value) & 15;
}

}  // namespace

void Read3dFaceEntity(DxfReaderState& state) {
  // Writers put the corners in either order (some from the fourth to the
  // first) and the flags before or after them: every group up to the next
  // entity counts, the last of a code wins.
  static const char* const kCornerX[4] = {group::kX1, group::kX2, group::kX3, group::kX4};
  static const char* const kCornerY[4] = {group::kY1, group::kY2, group::kY3, group::kY4};
  double(&c)[4][2] = state.corners;
  int given = 0;  // bit 2i for corner i's x, 2i + 1 for its y
  int hidden = 0;
  for (;;) {
    if (AtDxfTextEnd(state)) {
      state.ranOut = true;
      return;
    }
    ReadTextLine(state, state.searchLine);
    const DxfLine& line = state.searchLine;
    if (LineIs(line, group::kEntityStart)) break;
    if (LineIs(line, group::kEdgeFlags)) {
      hidden = EdgeFlags(ReadNumber(state));
      continue;
    }
    for (int corner = 0; corner < 4; ++corner) {
      for (int axis = 0; axis < 2; ++axis) {
        if (LineIs(line, axis == 0 ? kCornerX[corner] : kCornerY[corner])) {
          c[corner][axis] = ReadNumber(state);
          given |= 1 << (2 * corner + axis);
        }
      }
    }
  }
  // Without its first three corners there is no face; without a whole
  // fourth corner it is a triangle, as a solid is.
  if ((given & 0x3F) != 0x3F) return;
  if ((given & 0xC0) != 0xC0) {
    c[3][0] = c[2][0];
    c[3][1] = c[2][1];
  }
  // Edge i runs from corner i to the next; a triangle has no third edge and
  // closes from its third corner.
  const bool triangle = c[3][0] == c[2][0] && c[3][1] == c[2][1];
  for (int edge = 0; edge < 4; ++edge) {
    if ((hidden & (1 << edge)) != 0 || (triangle && edge == 2)) continue;
    const double* from = c[edge];
    const double* to = c[(edge + 1) % 4];
    StrokeLine(state.sketched, MapX(state, from[0]), MapY(state, from[1]), MapX(state, to[0]),
               MapY(state, to[1]));
  }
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
