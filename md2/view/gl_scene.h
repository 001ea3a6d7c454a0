// The OpenGL side of the two model viewers: the window in OpenGL mode with its
// perspective, the display list a pass compiles the model into, and the steps that show
// it. What goes into the list comes from a view's pass through kGlSink.
#pragma once

#include <cstdint>

#include "md2/view/gl_view.h"

// glColor3f and glVertex3f.
extern const TriangleSink kGlSink;

// Opens the window, makes its OpenGL context current and sets up a 40-degree
// perspective with depth testing. Nothing else: black background, no lighting, the
// viewport OpenGL gives the window.
void OpenGlScene();

// Starts compiling the model's display list as culled triangles; the pass's colours and corners
// follow.
void BeginModelList();
void EndModelList();

// Clears, looks at the model from the camera, draws the list and presents the frame.
void ShowModelList(const LookAt& camera);

// The code of a key pressed meanwhile (the scan code for an extended key), or 0. Never
// waits.
uint8_t PollKey();

// Leaves OpenGL mode and closes the window.
void CloseGlScene();
