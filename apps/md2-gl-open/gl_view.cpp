/*
 * Turns key codes and view state into camera values and coloured triangles for the two model
 * views. The caller owns the state: ApplyKey and AdvanceFrame change it, while the camera
 * functions and the passes only read it. A pass reads each triangle, the frame headers and the
 * packed vertices into the caller's records, decodes the corners and sends them to the sink,
 * colour first. The model header must already be in those records, because the triangle count and
 * the frame positions come from it.
 */
#include "apps/md2-gl-open/gl_view.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "window/key_codes.h"

namespace {

// 16-bit addition as the state's arithmetic: the sum is formed in int and the conversion
// back is modular.
int16_t AddWrapped(int16_t value, int amount) {
  return static_cast<int16_t>(value + amount);
}

double Radians(int16_t degrees) {
  return degrees * std::numbers::pi / 180;
}

// The frame after `frame`, 0 after the last. Written as ">= frameCount" rather than
// "> frameCount - 1" so that no header count can overflow the subtraction.
int16_t NextFrame(int16_t frame, int32_t frameCount) {
  const int16_t next = AddWrapped(frame, 1);
  // A count of 1 or 0 gives 0 here, so a model without a second frame stays on frame 0.
  return next >= frameCount ? 0 : next;
}

// The eye moves and turns alike in both programs; only the second value differs.
void ApplyCameraKey(uint8_t keyCode, int16_t& azimuth, int16_t& height, int16_t& distance) {
  switch (keyCode) {
    case key::kF1:
      distance = AddWrapped(distance, 5);
      break;
    case key::kF2:
      distance = AddWrapped(distance, -5);
      break;
    case key::kUp:
      height = AddWrapped(height, 5);
      break;
    case key::kDown:
      height = AddWrapped(height, -5);
      break;
    case key::kLeft:
      azimuth = AddWrapped(azimuth, 5);
      break;
    case key::kRight:
      azimuth = AddWrapped(azimuth, -5);
      break;
    // The 0 that PollKey returns when no key waits ends here, so callers can pass each poll's
    // result on unchecked.
    default:
      break;
  }
}

// OpenGL's y is the model's z: the model stands upright.
void EmitPoint(const TriangleSink& sink, const ModelPoint& point) {
  // Exchanging two axes mirrors the model, which reverses the winding seen by OpenGL; this order
  // and the culled side in BeginModelList depend on each other.
  sink.vertex3f(static_cast<float>(point.x), static_cast<float>(point.z),
                static_cast<float>(point.y));
}

}  // namespace

AnimationState StartAnimation(int32_t frameCount) {
  return {0, 0, 100, 0, NextFrame(0, frameCount), 0, 50};
}

void ApplyKey(uint8_t keyCode, AnimationState& state) {
  ApplyCameraKey(keyCode, state.azimuth, state.elevation, state.distance);
}

void AdvanceFrame(int32_t frameCount, AnimationState& state) {
  state.frameStep = AddWrapped(state.frameStep, 1);
  // With 50 steps a pair is shown in 51 passes, steps 0 to 50. Step 50 is toFrame itself, and step
  // 0 of the next pair shows that frame once more.
  if (state.frameStep <= state.stepsPerFrame) return;
  state.frameStep = 0;
  state.fromFrame = NextFrame(state.fromFrame, frameCount);
  // Follows from the fromFrame just advanced: with 3 frames, the pair 1, 2 becomes 2, 0.
  state.toFrame = NextFrame(state.fromFrame, frameCount);
}

void ApplyKey(uint8_t keyCode, int32_t frameCount, FrameState& state) {
  if (keyCode == key::kEnter) {
    state.frame = NextFrame(state.frame, frameCount);
    return;
  }
  ApplyCameraKey(keyCode, state.azimuth, state.eyeHeight, state.distance);
}

LookAt AnimationCamera(const AnimationState& state) {
  const double az = Radians(state.azimuth);
  const double el = Radians(state.elevation);
  const double distance = state.distance;
  return {-distance * std::sin(az) * std::cos(el),
          distance * std::sin(el),
          distance * std::cos(az) * std::cos(el),
          0,
          5,
          0,
          0,
          std::cos(el),
          0};
}

LookAt FrameCamera(const FrameState& state) {
  const double az = Radians(state.azimuth);
  const double distance = state.distance;
  // The sine is positive here and negative in AnimationCamera, so the same azimuth puts the eye on
  // opposite sides in x.
  return {distance * std::sin(az),
          static_cast<double>(state.eyeHeight),
          distance * std::cos(az),
          0,
          0,
          0,
          0,
          1,
          0};
}

TriangleColor AnimationColor(int32_t i, int32_t triangleCount) {
  // Triangle 1 of 2 gets (1/2, 1/256, 151/256); blue starts again from 0 at triangle 106. The cast
  // keeps red from being an integer division.
  return {static_cast<double>(i) / triangleCount, (i % 256) / 256.0, ((i + 150) % 256) / 256.0};
}

int16_t PassTriangleCount(int32_t triangleCount) {
  // Clamping has to come before the cast: 40000 converted directly would become -25536.
  return static_cast<int16_t>(std::clamp(triangleCount, 0, 32767));
}

void EmitAnimationPass(const AnimationState& state, const TriangleSink& sink,
                       AnimationRecords& records) {
  const Md2Header& header = records.header;
  const int16_t triangleCount = PassTriangleCount(header.triangleCount);
  // Step 25 of 50 gives 0.5; stepsPerFrame must not be 0.
  const double fraction = static_cast<double>(state.frameStep) / state.stepsPerFrame;
  for (int16_t i = 0; i < triangleCount; ++i) {
    ReadTriangle(header, i, records.triangle);
    const int32_t fromPosition = FramePosition(header, state.fromFrame);
    const int32_t toPosition = FramePosition(header, state.toFrame);
    ReadFrameHeader(fromPosition, records.fromHeader);
    ReadFrameHeader(toPosition, records.toHeader);
    // Takes the header's full count, not the clamped one, so red is the place in the whole model.
    // Inside the loop that count is at least 1.
    const TriangleColor color = AnimationColor(i, header.triangleCount);
    sink.color3f(static_cast<float>(color.red), static_cast<float>(color.green),
                 static_cast<float>(color.blue));
    for (int k = 0; k < 3; ++k) {
      const int16_t n = records.triangle.vertexIndex[k];
      ReadPackedVertex(fromPosition, n, records.fromVertex);
      records.from[k] = DecodeVertex(records.fromVertex, records.fromHeader);
      ReadPackedVertex(toPosition, n, records.toVertex);
      records.to[k] = DecodeVertex(records.toVertex, records.toHeader);
      const ModelPoint& a = records.from[k];
      const ModelPoint& b = records.to[k];
      // A corner going from x = 0 to x = 20 is at 10 when fraction is 0.5.
      records.blended[k] = {a.x + fraction * (b.x - a.x), a.y + fraction * (b.y - a.y),
                            a.z + fraction * (b.z - a.z)};
      EmitPoint(sink, records.blended[k]);
    }
  }
}

void EmitFramePass(const FrameState& state, const TriangleSink& sink, std::mt19937& random,
                   FrameRecords& records) {
  // The float distribution keeps every value below 1; a double one could round up to
  // 1.0f on its way to glColor3f.
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  const Md2Header& header = records.header;
  const int16_t triangleCount = PassTriangleCount(header.triangleCount);
  for (int16_t i = 0; i < triangleCount; ++i) {
    ReadTriangle(header, i, records.triangle);
    const int32_t framePosition = FramePosition(header, state.frame);
    ReadFrameHeader(framePosition, records.frameHeader);
    // Three separate statements: the order of arguments to a call is unspecified.
    const float red = unit(random);
    const float green = unit(random);
    const float blue = unit(random);
    // Set once before the corners: OpenGL keeps the current colour for all three, which makes the
    // triangle one flat colour.
    sink.color3f(red, green, blue);
    for (int k = 0; k < 3; ++k) {
      // Corners go out in the order of the triangle's indices, which keeps its winding for
      // culling.
      ReadPackedVertex(framePosition, records.triangle.vertexIndex[k], records.vertex);
      records.corner[k] = DecodeVertex(records.vertex, records.frameHeader);
      EmitPoint(sink, records.corner[k]);
    }
  }
}
