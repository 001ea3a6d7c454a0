// What the two OpenGL model views share, without OpenGL: how the keys move the eye, the
// camera as the nine values of gluLookAt, and the sink a pass hands its coloured
// triangles to. A pass emits through the two operations of its sink, so it runs with
// glColor3f and glVertex3f in the programs and with recorders in tests.
//
// md2-gl-open's view plays a model's animation (animation_view.h); md2-gl's shows one
// frame at a time in random colours (frame_view.h). Model points go to OpenGL with y
// and z exchanged: the model's z is up, OpenGL's y.
#pragma once

#include <cstdint>

#include "md2/md2_reader.h"

// The arguments of gluLookAt.
struct LookAt {
  double eyeX, eyeY, eyeZ;
  double centerX, centerY, centerZ;
  double upX, upY, upZ;
};

// Where a pass sends what it reads: glColor3f and glVertex3f in the programs.
struct TriangleSink {
  void (*color3f)(float red, float green, float blue);
  void (*vertex3f)(float x, float y, float z);
};

// The eye moves alike in both views; only what Up and Down change differs (the
// animation's elevation, md2-gl's eye height). F1 and F2 (or ";" and "<") move the eye
// out and in, Up and Down (or "H", "P") raise and lower it, Left and Right (or "K", "M")
// turn it about the model; any other code changes nothing.
void ApplyCameraKey(uint8_t keyCode, int16_t& azimuth, int16_t& height, int16_t& distance);

// Emits a model point with y and z exchanged, so that the model stands upright.
void EmitPoint(const TriangleSink& sink, const ModelPoint& point);
