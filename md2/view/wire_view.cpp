/*
 * Draws a model as lines without OpenGL. A pass decodes the corners of each triangle, ProjectPoint
 * turns them into screen positions with y upwards, and PlaceEdge rounds, flips and clips each edge
 * before the canvas draws it. A NaN position carries "cannot be drawn" from the projection to the
 * edge test. The header in records must be filled before the pass.
 */
#include "md2/view/wire_view.h"

#include <cmath>
#include <limits>

#include "common/clip16.h"
#include "common/rounding.h"
#include "md2/view/view_state.h"
#include "window/key_codes.h"

namespace {

// Space zooms in by kZoomStep; past kLargestZoom it starts again at kZoomAfterLargest.
constexpr int kZoomStep = 10;
constexpr int16_t kLargestZoom = 2000;
constexpr int16_t kZoomAfterLargest = 300;

// The distance of the centre of projection in model units: at depth 0 a unit is zoom /
// 200 pixels.
constexpr double kProjectionDistance = 200;

// Marks a corner, not a triangle: PlaceEdge drops the two edges that meet there, and the third can
// still be drawn.
constexpr double kNotDrawn = std::numeric_limits<double>::quiet_NaN();

void DrawEdge(const WireCanvas& canvas, const ScreenPoint& from, const ScreenPoint& to) {
  WireEdge edge;
  if (PlaceEdge(from, to, canvas.maxY, edge)) canvas.drawLine(edge.x1, edge.y1, edge.x2, edge.y2);
}

}  // namespace

void ApplyKey(uint8_t keyCode, int32_t frameCount, WireState& state) {
  switch (keyCode) {
    case key::kEnter:
      state.frame = NextFrame(state.frame, frameCount);
      break;
    case key::kSpace:
      state.zoom = AddWrapped(state.zoom, kZoomStep);
      // From 400 the zoom climbs by tens to 2000; the next press makes 2010, which becomes 300.
      if (state.zoom > kLargestZoom) state.zoom = kZoomAfterLargest;
      break;
    case key::kUp:
      state.tilt = AddWrapped(state.tilt, kKeyStep);
      break;
    case key::kDown:
      state.tilt = AddWrapped(state.tilt, -kKeyStep);
      break;
    case key::kLeft:
      state.turn = AddWrapped(state.turn, -kKeyStep);
      break;
    case key::kRight:
      state.turn = AddWrapped(state.turn, kKeyStep);
      break;
    default:
      break;
  }
}

ScreenPoint ProjectPoint(const ModelPoint& point, const WireState& state, int maxX, int maxY) {
  const double t = Radians(state.tilt);
  const double u = Radians(state.turn);
  // The tilt must come before the turn, which uses its z1. At the starting tilt of 90, y1 is about
  // -z and z1 about y, so the point (0, 0, 10) at zoom 400 has depth 200 and lands 20 pixels above
  // the centre.
  const double y1 = point.y * std::cos(t) - point.z * std::sin(t);
  const double z1 = point.y * std::sin(t) + point.z * std::cos(t);
  const double x2 = point.x * std::cos(u) - z1 * std::sin(u);
  const double z2 = point.x * std::sin(u) + z1 * std::cos(u);
  // Nothing sensible lies at or behind the centre of projection. The negated test also
  // catches a NaN depth.
  const double depth = kProjectionDistance - z2;
  if (!(depth > 0)) return {kNotDrawn, kNotDrawn};
  const ScreenPoint projected = {maxX / 2.0 + state.zoom * x2 / depth,
                                 maxY / 2.0 - state.zoom * y1 / depth};
  // A tiny positive depth can still overflow the quotient to infinity, so the result is tested as
  // well as the depth.
  if (!std::isfinite(projected.x) || !std::isfinite(projected.y)) return {kNotDrawn, kNotDrawn};
  return projected;
}

bool PlaceEdge(const ScreenPoint& from, const ScreenPoint& to, int maxY, WireEdge& edge) {
  double x1 = RoundHalfEven(from.x);
  // Turns y upwards into window y downwards. With maxY 599, a y of 319.5 rounds to the even 320
  // and becomes 279.
  double y1 = maxY - RoundHalfEven(from.y);
  double x2 = RoundHalfEven(to.x);
  double y2 = maxY - RoundHalfEven(to.y);
  if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
    return false;
  // Wrapping or clamping each coordinate would bend the edge; cutting keeps its direction.
  if (!ClipToWindowRange(x1, y1, x2, y2)) return false;
  // The casts rely on the tests above: converting a NaN or a value outside the 16-bit range would
  // be undefined. The caller's edge is written only on success.
  edge = {static_cast<int16_t>(x1), static_cast<int16_t>(y1), static_cast<int16_t>(x2),
          static_cast<int16_t>(y2)};
  return true;
}

void DrawWirePass(const WireState& state, const WireCanvas& canvas, WireRecords& records) {
  const Md2Header& header = records.header;
  const int16_t triangleCount = PassTriangleCount(header.triangleCount);
  for (int16_t i = 0; i < triangleCount; ++i) {
    md2::ReadTriangle(header, i, records.triangle);
    const int32_t framePosition = md2::FramePosition(header, state.frame);
    md2::ReadFrameHeader(framePosition, records.frameHeader);
    for (int16_t k = 0; k < 3; ++k) {
      md2::ReadPackedVertex(framePosition, records.triangle.vertexIndex[k], records.vertex);
      const ModelPoint point = md2::DecodeVertex(records.vertex, records.frameHeader);
      records.corner[k] = ProjectPoint(point, state, canvas.maxX, canvas.maxY);
    }
    canvas.setDrawColor(canvas.lineColour);
    // All three corners are projected by now, as each is used by two edges. Neighbouring triangles
    // draw a shared edge once each.
    DrawEdge(canvas, records.corner[0], records.corner[1]);
    DrawEdge(canvas, records.corner[0], records.corner[2]);
    DrawEdge(canvas, records.corner[1], records.corner[2]);
  }
}
