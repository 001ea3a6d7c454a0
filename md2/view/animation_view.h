// The animation view of md2-gl-open, without OpenGL: its state and what the keys do to
// it, the frame advance that blends every frame into the next over 50 passes, the
// triangle colours, the camera, and the pass that reads the model and emits its
// coloured, blended triangles.
#pragma once

#include <cstdint>

#include "md2/md2_reader.h"
#include "md2/view/gl_view.h"

// 16-bit values that wrap from 32767 to -32768. The angles are in degrees.
struct AnimationState {
  int16_t azimuth;
  int16_t elevation;
  int16_t distance;
  int16_t fromFrame;
  int16_t toFrame;
  int16_t frameStep;  // passes shown of the blend from fromFrame to toFrame
  int16_t stepsPerFrame;
};

// The view a model opens with: frames 0 and 1 (0 and 0 with fewer than two frames).
AnimationState StartAnimation(int32_t frameCount);

// The reader's records, owned by the program for the whole run and zero at start.
struct AnimationRecords {
  Md2Header header;
  Md2Triangle triangle;
  Md2FrameHeader fromHeader;
  Md2FrameHeader toHeader;
  Md2PackedVertex fromVertex;
  Md2PackedVertex toVertex;
  ModelPoint from[3];     // the corners in fromFrame
  ModelPoint to[3];       // the same corners in toFrame
  ModelPoint blended[3];  // the corners drawn
};

// The camera keys (ApplyCameraKey), Up and Down changing the elevation; any other code,
// Enter and Esc included, leaves the state as it is.
void ApplyKey(uint8_t keyCode, AnimationState& state);

// One pass further: the blend steps on, and after its last step the next pair of frames
// starts, back to frame 0 after the last.
void AdvanceFrame(int32_t frameCount, AnimationState& state);

// The eye circles the point 5 above the origin at `distance`, `elevation` degrees above
// the horizon, turned by `azimuth`.
LookAt AnimationCamera(const AnimationState& state);

struct TriangleColor {
  double red;
  double green;
  double blue;
};

// Triangle i is coloured by its place in the model (red) and by its number modulo 256
// (green, and blue 150 further on).
TriangleColor AnimationColor(int32_t i, int32_t triangleCount);

// Reads every triangle in fromFrame and toFrame, blends its corners by frameStep /
// stepsPerFrame and emits its colour and corners. Every record is read again for every
// triangle, straight from the model file.
void EmitAnimationPass(const AnimationState& state, const TriangleSink& sink,
                       AnimationRecords& records);
