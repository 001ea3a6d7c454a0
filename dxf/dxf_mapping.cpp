// Transforms of the plane, an entity's own axes, and the one scale that maps
// the drawing into the window.
#include <cmath>

#include "common/rounding.h"
#include "dxf/dxf_internal.h"
#include "window/graph_window.h"

// --- Transforms -----------------------------------------------------------------------

DxfTransform Compose(const DxfTransform& outer, const DxfTransform& inner) {
  return {outer.xx * inner.xx + outer.xy * inner.yx,
          outer.xx * inner.xy + outer.xy * inner.yy,
          outer.yx * inner.xx + outer.yy * inner.yx,
          outer.yx * inner.xy + outer.yy * inner.yy,
          outer.xx * inner.x0 + outer.xy * inner.y0 + outer.x0,
          outer.yx * inner.x0 + outer.yy * inner.y0 + outer.y0};
}

void ApplyTransform(const DxfTransform& t, double x, double y, double& outX, double& outY) {
  outX = t.xx * x + t.xy * y + t.x0;
  outY = t.yx * x + t.yy * y + t.y0;
}

double StretchOf(const DxfTransform& t) {
  // The largest singular value: the root of the larger eigenvalue of T'T.
  const double a = t.xx * t.xx + t.yx * t.yx;
  const double b = t.xx * t.xy + t.yx * t.yy;
  const double c = t.xy * t.xy + t.yy * t.yy;
  const double half = (a - c) / 2;
  return std::sqrt((a + c) / 2 + std::sqrt(half * half + b * b));
}

bool KeepsCircles(const DxfTransform& t) {
  const double a = t.xx * t.xx + t.yx * t.yx;
  const double b = t.xx * t.xy + t.yx * t.yy;
  const double c = t.xy * t.xy + t.yy * t.yy;
  const double tolerance = 1e-9 * (a + c);
  return std::fabs(b) <= tolerance && std::fabs(a - c) <= tolerance;
}

DxfTransform NormalAxes(double nx, double ny, double nz, double elevation) {
  const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
  if (!(length > 0) || !std::isfinite(length)) return kIdentity;
  nx /= length;
  ny /= length;
  nz /= length;
  // The arbitrary-axis rule: the x axis is world y or world z crossed with
  // the normal, as the normal lies near the z axis or not.
  double ax, ay, az;
  if (std::fabs(nx) < 1.0 / 64 && std::fabs(ny) < 1.0 / 64) {
    ax = nz, ay = 0, az = -nx;
  } else {
    ax = -ny, ay = nx, az = 0;
  }
  const double axLength = std::sqrt(ax * ax + ay * ay + az * az);
  ax /= axLength;
  ay /= axLength;
  az /= axLength;
  // y axis = normal x x axis; only its x and y are seen from above.
  const double bx = ny * az - nz * ay;
  const double by = nz * ax - nx * az;
  return {ax, bx, ay, by, elevation * nx, elevation * ny};
}

// --- Mapping --------------------------------------------------------------------------

void ExtendBounds(DxfReaderState& state, double x, double y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  DxfBounds& b = state.bounds;
  if (!b.any) {
    b = {true, x, y, x, y};
    return;
  }
  if (x < b.minX) b.minX = x;
  if (x > b.maxX) b.maxX = x;
  if (y < b.minY) b.minY = y;
  if (y > b.maxY) b.maxY = y;
}

bool HeaderExtentsUsable(const DxfReaderState& state) {
  const double minX = state.extMinX, minY = state.extMinY;
  const double maxX = state.extMaxX, maxY = state.extMaxY;
  if (state.extentsRead < 2) return false;
  if (!std::isfinite(minX) || !std::isfinite(minY) || !std::isfinite(maxX) || !std::isfinite(maxY))
    return false;
  const double width = maxX - minX, height = maxY - minY;
  return width > 0 && height > 0 && std::isfinite(width) && std::isfinite(height);
}

// Writers leave the extents out, at zero, stale, or as placeholders: they
// count only when they hold the drawing's own bounds.
bool HeaderExtentsFit(const DxfReaderState& state) {
  if (!HeaderExtentsUsable(state)) return false;
  const double width = state.extMaxX - state.extMinX, height = state.extMaxY - state.extMinY;
  const DxfBounds& b = state.bounds;
  if (!b.any) return true;
  return b.minX >= state.extMinX - width / 2 && b.maxX <= state.extMaxX + width / 2 &&
         b.minY >= state.extMinY - height / 2 && b.maxY <= state.extMaxY + height / 2;
}

void ChooseMapping(DxfReaderState& state) {
  const double windowX = state.screenX1, windowY = state.screenY1;
  double minX = 0, minY = 0, sizeX = windowX, sizeY = windowY;
  if (HeaderExtentsFit(state)) {
    minX = state.extMinX;
    minY = state.extMinY;
    sizeX = state.extMaxX - state.extMinX;
    sizeY = state.extMaxY - state.extMinY;
  } else if (state.bounds.any) {
    minX = state.bounds.minX;
    minY = state.bounds.minY;
    sizeX = state.bounds.maxX - state.bounds.minX;
    sizeY = state.bounds.maxY - state.bounds.minY;
  }
  double scale = 1;
  if (sizeX > 0 && sizeY > 0)
    scale = std::fmin(windowX / sizeX, windowY / sizeY);
  else if (sizeX > 0)
    scale = windowX / sizeX;
  else if (sizeY > 0)
    scale = windowY / sizeY;
  // Bounds too far apart for a double: a drawing unit is a pixel.
  if (!(scale > 0) || !std::isfinite(scale) || !std::isfinite(sizeX) || !std::isfinite(sizeY)) {
    scale = 1;
    minX = minY = 0;
    sizeX = windowX;
    sizeY = windowY;
  }
  state.scale = scale;
  state.mapMinX = minX;
  state.mapMinY = minY;
  state.marginX = (windowX - scale * sizeX) / 2;
  state.marginY = (windowY - scale * sizeY) / 2;
}

double MapX(const DxfReaderState& state, double x) {
  return RoundHalfEven(state.scale * (x - state.mapMinX) + state.marginX);
}

double MapY(const DxfReaderState& state, double y) {
  return state.screenY1 - RoundHalfEven(state.scale * (y - state.mapMinY) + state.marginY);
}

double MapRadius(const DxfReaderState& state, double r) {
  return RoundHalfEven(state.scale * r);
}
