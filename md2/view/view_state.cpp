#include "md2/view/view_state.h"

#include <algorithm>
#include <numbers>

int16_t AddWrapped(int16_t value, int amount) {
  return static_cast<int16_t>(value + amount);
}

// Written as ">= frameCount" rather than "> frameCount - 1" so that no header count can
// overflow the subtraction.
int16_t NextFrame(int16_t frame, int32_t frameCount) {
  const int16_t next = AddWrapped(frame, 1);
  return next >= frameCount ? 0 : next;
}

double Radians(int16_t degrees) {
  return degrees * std::numbers::pi / 180;
}

int16_t PassTriangleCount(int32_t triangleCount) {
  return static_cast<int16_t>(std::clamp(triangleCount, 0, int32_t{kMaxPassTriangles}));
}
