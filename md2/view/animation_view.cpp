/*
 * Plays a model by blending each frame into the next. Keys and AdvanceFrame change the
 * AnimationState between passes; the camera and EmitAnimationPass only read it. A pass needs
 * records.header filled beforehand and uses the other records as working space, overwritten for
 * every triangle.
 */
#include "md2/view/animation_view.h"

#include <cmath>

#include "md2/view/view_state.h"

namespace {

constexpr int16_t kStartDistance = 100;
constexpr int16_t kStepsPerFrame = 50;
// The eye looks at the point this high above the origin.
constexpr double kLookAtHeight = 5;

}  // namespace

AnimationState StartAnimation(int32_t frameCount) {
  return {.azimuth = 0,
          .elevation = 0,
          .distance = kStartDistance,
          .fromFrame = 0,
          .toFrame = NextFrame(0, frameCount),
          .frameStep = 0,
          .stepsPerFrame = kStepsPerFrame};
}

void ApplyKey(uint8_t keyCode, AnimationState& state) {
  ApplyCameraKey(keyCode, state.azimuth, state.elevation, state.distance);
}

void AdvanceFrame(int32_t frameCount, AnimationState& state) {
  state.frameStep = AddWrapped(state.frameStep, 1);
  // The test lets frameStep reach stepsPerFrame, so it runs from 0 to 50 and the blend reaches
  // toFrame exactly before the pair changes.
  if (state.frameStep <= state.stepsPerFrame) return;
  state.frameStep = 0;
  state.fromFrame = NextFrame(state.fromFrame, frameCount);
  // Derived from the fromFrame just updated, so the order of these two lines matters. With three
  // frames the pairs run 0-1, 1-2, 2-0 and 0-1 again.
  state.toFrame = NextFrame(state.fromFrame, frameCount);
}

// The eye moves on a sphere about the origin, though it aims at kLookAtHeight; the opening state
// puts it at (0, 0, 100). upY changes sign with cos(el), so the picture stays continuous when the
// elevation passes 90 degrees.
LookAt AnimationCamera(const AnimationState& state) {
  const double az = Radians(state.azimuth);
  const double el = Radians(state.elevation);
  const double distance = state.distance;
  return {.eyeX = -distance * std::sin(az) * std::cos(el),
          .eyeY = distance * std::sin(el),
          .eyeZ = distance * std::cos(az) * std::cos(el),
          .centerX = 0,
          .centerY = kLookAtHeight,
          .centerZ = 0,
          .upX = 0,
          .upY = std::cos(el),
          .upZ = 0};
}

TriangleColor AnimationColor(int32_t i, int32_t triangleCount) {
  // For triangle 300 of 600 this gives red 0.5, green 44 / 256 and blue 194 / 256. All three stay
  // below 1 while 0 <= i < triangleCount.
  return {static_cast<double>(i) / triangleCount, (i % 256) / 256.0, ((i + 150) % 256) / 256.0};
}

void EmitAnimationPass(const AnimationState& state, const TriangleSink& sink,
                       AnimationRecords& records) {
  const Md2Header& header = records.header;
  const int16_t triangleCount = PassTriangleCount(header.triangleCount);
  // The cast keeps this from being an integer division, which would give 0 until the last step;
  // step 25 of 50 gives 0.5.
  const double fraction = static_cast<double>(state.frameStep) / state.stepsPerFrame;
  for (int16_t i = 0; i < triangleCount; ++i) {
    md2::ReadTriangle(header, i, records.triangle);
    const int32_t fromPosition = md2::FramePosition(header, state.fromFrame);
    const int32_t toPosition = md2::FramePosition(header, state.toFrame);
    md2::ReadFrameHeader(fromPosition, records.fromHeader);
    md2::ReadFrameHeader(toPosition, records.toHeader);
    // Takes the model's full count, not the capped one, so red still means the place in the whole
    // model.
    const TriangleColor color = AnimationColor(i, header.triangleCount);
    sink.color3f(static_cast<float>(color.red), static_cast<float>(color.green),
                 static_cast<float>(color.blue));
    for (int k = 0; k < 3; ++k) {
      // One index serves both frames, which is what pairs a corner with its own later position.
      const int16_t n = records.triangle.vertexIndex[k];
      md2::ReadPackedVertex(fromPosition, n, records.fromVertex);
      records.from[k] = md2::DecodeVertex(records.fromVertex, records.fromHeader);
      md2::ReadPackedVertex(toPosition, n, records.toVertex);
      records.to[k] = md2::DecodeVertex(records.toVertex, records.toHeader);
      const ModelPoint& a = records.from[k];
      const ModelPoint& b = records.to[k];
      records.blended[k] = {a.x + fraction * (b.x - a.x), a.y + fraction * (b.y - a.y),
                            a.z + fraction * (b.z - a.z)};
      EmitPoint(sink, records.blended[k]);
    }
  }
}
