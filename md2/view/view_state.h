// What the three model views (the animation and the frame views of the OpenGL viewers,
// and the wire view) do alike with their state: 16-bit values that wrap, angles in
// whole degrees, frames that run round, and a 16-bit triangle counter.
#pragma once

#include <cstdint>

// How far a key moves the view: degrees for a turn, model units for the eye.
constexpr int kKeyStep = 5;

// The most triangles a pass reads: its triangle counter is 16-bit.
constexpr int16_t kMaxPassTriangles = 32767;

// 16-bit addition as the state's arithmetic: the sum is formed in int and the conversion
// back is modular, so 32767 + 5 is -32764.
int16_t AddWrapped(int16_t value, int amount);

// The frame after `frame`, back to 0 when it reaches frameCount: a model of one frame,
// or of none, stays at frame 0.
int16_t NextFrame(int16_t frame, int32_t frameCount);

double Radians(int16_t degrees);

// The triangles a pass reads: the model's count, but at most kMaxPassTriangles (a larger
// count stops there instead of wrapping the counter); none for a count <= 0.
int16_t PassTriangleCount(int32_t triangleCount);
