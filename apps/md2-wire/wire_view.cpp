#include "apps/md2-wire/wire_view.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "common/clip16.h"
#include "common/rounding.h"
#include "window/key_codes.h"

namespace {

// 16-bit addition as the state's arithmetic: the sum is formed in int and the conversion
// back is modular.
int16_t AddWrapped(int16_t value, int amount) {
  return static_cast<int16_t>(value + amount);
}

constexpr double kNotDrawn = std::numeric_limits<double>::quiet_NaN();

void DrawEdge(const WireCanvas& canvas, const ScreenPoint& from, const ScreenPoint& to) {
  WireEdge edge;
  if (PlaceEdge(from, to, canvas.maxY, edge)) canvas.drawLine(edge.x1, edge.y1, edge.x2, edge.y2);
}

}  // namespace

void ApplyKey(uint8_t keyCode, int32_t frameCount, WireState& state) {
  switch (keyCode) {
    case key::kEnter:
      state.frame = AddWrapped(state.frame, 1);
      if (state.frame >= frameCount) state.frame = 0;
      break;
    case key::kSpace:
      state.zoom = AddWrapped(state.zoom, 10);
      if (state.zoom > 2000) state.zoom = 300;
      break;
    case key::kUp:
      state.tilt = AddWrapped(state.tilt, 5);
      break;
    case key::kDown:
      state.tilt = AddWrapped(state.tilt, -5);
      break;
    case key::kLeft:
      state.turn = AddWrapped(state.turn, -5);
      break;
    case key::kRight:
      state.turn = AddWrapped(state.turn, 5);
      break;
    default:
      break;
  }
}

ScreenPoint ProjectPoint(const ModelPoint& point, const WireState& state, int maxX, int maxY) {
  const double t = state.tilt * std::numbers::pi / 180;
  const double u = state.turn * std::numbers::pi / 180;
  const double y1 = point.y * std::cos(t) - point.z * std::sin(t);
  const double z1 = point.y * std::sin(t) + point.z * std::cos(t);
  const double x2 = point.x * std::cos(u) - z1 * std::sin(u);
  const double z2 = point.x * std::sin(u) + z1 * std::cos(u);
  // 200 is the distance of the centre of projection; nothing sensible lies at or behind
  // it. The negated test also catches a NaN depth.
  const double depth = 200 - z2;
  if (!(depth > 0)) return {kNotDrawn, kNotDrawn};
  const ScreenPoint projected = {maxX / 2.0 + state.zoom * x2 / depth,
                                 maxY / 2.0 - state.zoom * y1 / depth};
  if (!std::isfinite(projected.x) || !std::isfinite(projected.y)) return {kNotDrawn, kNotDrawn};
  return projected;
}

bool PlaceEdge(const ScreenPoint& from, const ScreenPoint& to, int maxY, WireEdge& edge) {
  double x1 = RoundHalfEven(from.x);
  double y1 = maxY - RoundHalfEven(from.y);
  double x2 = RoundHalfEven(to.x);
  double y2 = maxY - RoundHalfEven(to.y);
  if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
    return false;
  // Wrapping or clamping each coordinate would bend the edge; cutting keeps its direction.
  if (!ClipToWindowRange(x1, y1, x2, y2)) return false;
  edge = {static_cast<int16_t>(x1), static_cast<int16_t>(y1), static_cast<int16_t>(x2),
          static_cast<int16_t>(y2)};
  return true;
}

void DrawWirePass(const WireState& state, const WireCanvas& canvas, WireRecords& records) {
  const Md2Header& header = records.header;
  // The triangle counter is 16-bit: a model of more than 32767 triangles shows its first
  // 32767 rather than letting the counter wrap.
  const auto triangleCount = static_cast<int16_t>(std::clamp(header.triangleCount, 0, 32767));
  for (int16_t i = 0; i < triangleCount; ++i) {
    ReadTriangle(header, i, records.triangle);
    const int32_t framePosition = FramePosition(header, state.frame);
    ReadFrameHeader(framePosition, records.frameHeader);
    for (int16_t k = 0; k < 3; ++k) {
      ReadPackedVertex(framePosition, records.triangle.vertexIndex[k], records.vertex);
      const ModelPoint point = DecodeVertex(records.vertex, records.frameHeader);
      records.corner[k] = ProjectPoint(point, state, canvas.maxX, canvas.maxY);
    }
    canvas.setDrawColor(canvas.lineColour);
    DrawEdge(canvas, records.corner[0], records.corner[1]);
    DrawEdge(canvas, records.corner[0], records.corner[2]);
    DrawEdge(canvas, records.corner[1], records.corner[2]);
  }
}
