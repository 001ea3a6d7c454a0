// The OpenGL model views without OpenGL: the state of each program's view and what the
// keys do to it, the animation's frame advance, the triangle colours, the camera of each
// program as the nine values of gluLookAt, and the passes that read the model and hand
// its coloured triangles on. A pass emits through the two operations it is given, so it
// runs with glColor3f and glVertex3f in the programs and with recorders in tests.
//
// Two programs use it: md2-gl-open plays a model's animation, blending every frame into
// the next over 50 passes, and md2-gl shows one frame at a time in random colours.
// Model points go to OpenGL with y and z exchanged: the model's z is up, OpenGL's y.
#pragma once

#include <cstdint>
#include <random>

#include "md2/md2_reader.h"

// ---- md2-gl-open: the animation ----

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

// F1 and F2 (or ";" and "<") move the eye out and in, Up and Down (or "H", "P") raise
// and lower it, Left and Right (or "K", "M") turn it about the model; any other code,
// Enter and Esc included, leaves the state as it is.
void ApplyKey(uint8_t keyCode, AnimationState& state);

// One pass further: the blend steps on, and after its last step the next pair of frames
// starts, back to frame 0 after the last.
void AdvanceFrame(int32_t frameCount, AnimationState& state);

// ---- md2-gl: one frame at a time ----

struct FrameState {
  int16_t azimuth;  // degrees
  int16_t eyeHeight;
  int16_t distance;
  int16_t frame;
};

constexpr FrameState kFrameStart = {0, 5, 100, 0};

struct FrameRecords {
  Md2Header header;
  Md2Triangle triangle;
  Md2FrameHeader frameHeader;
  Md2PackedVertex vertex;
  ModelPoint corner[3];
};

// As the animation's keys, with the eye's height in place of the elevation, and Enter
// stepping to the next frame, back to frame 0 after the last.
void ApplyKey(uint8_t keyCode, int32_t frameCount, FrameState& state);

// ---- Both ----

// The arguments of gluLookAt.
struct LookAt {
  double eyeX, eyeY, eyeZ;
  double centerX, centerY, centerZ;
  double upX, upY, upZ;
};

// The animation's eye circles the point 5 above the origin at `distance`, `elevation`
// degrees above the horizon, turned by `azimuth`.
LookAt AnimationCamera(const AnimationState& state);
// md2-gl's eye circles the vertical axis at `distance`, at height `eyeHeight`, and looks
// at the origin.
LookAt FrameCamera(const FrameState& state);

struct TriangleColor {
  double red;
  double green;
  double blue;
};

// The animation colours triangle i by its place in the model (red) and by its number
// modulo 256 (green, and blue 150 further on).
TriangleColor AnimationColor(int32_t i, int32_t triangleCount);

// Where a pass sends what it reads: glColor3f and glVertex3f in the programs.
struct TriangleSink {
  void (*color3f)(float red, float green, float blue);
  void (*vertex3f)(float x, float y, float z);
};

// The triangles a pass reads: the model's count, but at most 32767 (the counter is
// 16-bit, and a larger count stops there instead of wrapping); none for a count <= 0.
int16_t PassTriangleCount(int32_t triangleCount);

// Reads every triangle in fromFrame and toFrame, blends its corners by frameStep /
// stepsPerFrame and emits its colour and corners. Every record is read again for every
// triangle, straight from the model file.
void EmitAnimationPass(const AnimationState& state, const TriangleSink& sink,
                       AnimationRecords& records);

// Reads every triangle of the frame and emits it in a colour of three new random values
// in [0, 1).
void EmitFramePass(const FrameState& state, const TriangleSink& sink, std::mt19937& random,
                   FrameRecords& records);
