#include "md2/view/gl_scene.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "common/read_key.h"
#include "window/graph_window.h"

namespace {

// The one display list: the model as the last pass compiled it.
constexpr GLuint kModelList = 1;

// A vertical field of view of 40 degrees. The aspect ratio is 1, not the window's 4:3,
// so the picture is stretched across; the depth range reaches far past any model.
constexpr GLdouble kFieldOfView = 40.0;
constexpr GLdouble kAspectRatio = 1.0;
constexpr GLdouble kNearPlane = 0.1;
constexpr GLdouble kFarPlane = 10000.0;

}  // namespace

const TriangleSink kGlSink = {glColor3f, glVertex3f};

void OpenGlScene() {
  EnableGraphGL();
  OpenGraphWindow(kRgbDriver, kMode800x600, "MD2 VIEWER");
  SelectGLTarget(true);
  glMatrixMode(GL_PROJECTION);
  gluPerspective(kFieldOfView, kAspectRatio, kNearPlane, kFarPlane);
  glMatrixMode(GL_MODELVIEW);
  glEnable(GL_DEPTH_TEST);
}

void BeginModelList() {
  glNewList(kModelList, GL_COMPILE);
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
  return KeyWaiting() ? ReadKey() : 0;
}

void CloseGlScene() {
  SelectGLTarget(false);
  CloseGraphWindow();
}
