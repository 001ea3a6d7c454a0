// The frame view of md2-gl, without OpenGL: its state and what the keys do to it, the
// camera, and the pass that reads one frame of the model and emits its triangles in
// random colours.
#pragma once

#include <cstdint>
#include <random>

#include "md2/md2_reader.h"
#include "md2/view/gl_view.h"

// 16-bit values that wrap from 32767 to -32768.
struct FrameState {
  int16_t azimuth;  // degrees
  int16_t eyeHeight;
  int16_t distance;
  int16_t frame;
};

constexpr FrameState kFrameStart = {.azimuth = 0, .eyeHeight = 5, .distance = 100, .frame = 0};

// The reader's records, owned by the program for the whole run and zero at start.
struct FrameRecords {
  Md2Header header;
  Md2Triangle triangle;
  Md2FrameHeader frameHeader;
  Md2PackedVertex vertex;
  ModelPoint corner[3];
};

// The camera keys (ApplyCameraKey), Up and Down changing the eye's height, and Enter
// stepping to the next frame, back to frame 0 after the last.
void ApplyKey(uint8_t keyCode, int32_t frameCount, FrameState& state);

// The eye circles the vertical axis at `distance`, at height `eyeHeight`, and looks at
// the origin.
LookAt FrameCamera(const FrameState& state);

// Reads every triangle of the frame and emits it in a colour of three new random values
// in [0, 1).
void EmitFramePass(const FrameState& state, const TriangleSink& sink, std::mt19937& random,
                   FrameRecords& records);
