/*
 * Shows one still frame at a time: Enter picks the frame, the camera keys move the eye, and a pass
 * decodes that frame's triangles into the sink. The header in records must be filled before a
 * pass, which overwrites the other records for each triangle. Each pass advances the caller's
 * generator, so colours change even when the state does not.
 */
#include "md2/view/frame_view.h"

#include <cmath>

#include "md2/view/view_state.h"
#include "window/key_codes.h"

void ApplyKey(uint8_t keyCode, int32_t frameCount, FrameState& state) {
  if (keyCode == key::kEnter) {
    state.frame = NextFrame(state.frame, frameCount);
    return;
  }
  ApplyCameraKey(keyCode, state.azimuth, state.eyeHeight, state.distance);
}

LookAt FrameCamera(const FrameState& state) {
  const double az = Radians(state.azimuth);
  const double distance = state.distance;
  // Height does not depend on distance, so moving out only widens the circle: the start gives (0,
  // 5, 100), and azimuth 90 gives about (100, 5, 0).
  return {.eyeX = distance * std::sin(az),
          .eyeY = static_cast<double>(state.eyeHeight),
          .eyeZ = distance * std::cos(az),
          .centerX = 0,
          .centerY = 0,
          .centerZ = 0,
          .upX = 0,
          .upY = 1,
          .upZ = 0};
}

void EmitFramePass(const FrameState& state, const TriangleSink& sink, std::mt19937& random,
                   FrameRecords& records) {
  // The float distribution keeps every value below 1; a double one could round up to
  // 1.0f on its way to glColor3f.
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  const Md2Header& header = records.header;
  const int16_t triangleCount = PassTriangleCount(header.triangleCount);
  for (int16_t i = 0; i < triangleCount; ++i) {
    md2::ReadTriangle(header, i, records.triangle);
    const int32_t framePosition = md2::FramePosition(header, state.frame);
    md2::ReadFrameHeader(framePosition, records.frameHeader);
    // Three separate statements: the order of arguments to a call is unspecified.
    const float red = unit(random);
    const float green = unit(random);
    const float blue = unit(random);
    // Sent once before the corners, because OpenGL keeps the current colour for the vertices that
    // follow.
    sink.color3f(red, green, blue);
    for (int k = 0; k < 3; ++k) {
      md2::ReadPackedVertex(framePosition, records.triangle.vertexIndex[k], records.vertex);
      records.corner[k] = md2::DecodeVertex(records.vertex, records.frameHeader);
      EmitPoint(sink, records.corner[k]);
    }
  }
}
