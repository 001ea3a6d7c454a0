/*
 * Records a model's triangles into one display list and shows that list through a given camera.
 * Between BeginModelList and EndModelList a pass feeds kGlSink; ShowModelList can then replay the
 * result repeatedly.
 */
#include "apps/md2-gl-open/gl_scene.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "common/read_key.h"
#include "window/graph_window.h"

namespace {

constexpr GLuint kModelList = 1;

}  // namespace

const TriangleSink kGlSink = {glColor3f, glVertex3f};

void OpenGlScene() {
  EnableGraphGL();
  OpenGraphWindow(kRgbDriver, kMode800x600, "MD2 VIEWER");
  SelectGLTarget(true);
  glMatrixMode(GL_PROJECTION);
  gluPerspective(40.0, 1.0, 0.1, 10000.0);
  glMatrixMode(GL_MODELVIEW);
  glEnable(GL_DEPTH_TEST);
}

void BeginModelList() {
  glNewList(kModelList, GL_COMPILE);
  // Culling is recorded in the list too, and comes before glBegin, after which OpenGL accepts
  // little beyond vertex data.
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glBegin(GL_TRIANGLES);
}

void EndModelList() {
  glEnd();
  glEndList();
}

void ShowModelList(const LookAt& camera) {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glLoadIdentity();
  gluLookAt(camera.eyeX, camera.eyeY, camera.eyeZ, camera.centerX, camera.centerY, camera.centerZ,
            camera.upX, camera.upY, camera.upZ);
  glCallList(kModelList);
  PresentGraph(kPresentGLFrame);
}

uint8_t PollKey() {
  // 0 stands for no key.
  return KeyWaiting() ? ReadKey() : 0;
}

void CloseGlScene() {
  SelectGLTarget(false);
  CloseGraphWindow();
}
