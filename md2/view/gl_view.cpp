/*
 * Moves the eye by one key step in 16-bit values the caller owns, and passes model points to a
 * sink in OpenGL's axis order.
 */
#include "md2/view/gl_view.h"

#include "md2/view/view_state.h"
#include "window/key_codes.h"

void ApplyCameraKey(uint8_t keyCode, int16_t& azimuth, int16_t& height, int16_t& distance) {
  switch (keyCode) {
    case key::kF1:
      distance = AddWrapped(distance, kKeyStep);
      break;
    case key::kF2:
      // The step wraps like the others, so the distance can pass zero and go negative: 3 becomes
      // -2.
      distance = AddWrapped(distance, -kKeyStep);
      break;
    case key::kUp:
      height = AddWrapped(height, kKeyStep);
      break;
    case key::kDown:
      height = AddWrapped(height, -kKeyStep);
      break;
    case key::kLeft:
      azimuth = AddWrapped(azimuth, kKeyStep);
      break;
    case key::kRight:
      azimuth = AddWrapped(azimuth, -kKeyStep);
      break;
    default:
      break;
  }
}

void EmitPoint(const TriangleSink& sink, const ModelPoint& point) {
  sink.vertex3f(static_cast<float>(point.x), static_cast<float>(point.z),
                static_cast<float>(point.y));
}
