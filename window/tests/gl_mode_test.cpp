// The window's OpenGL mode on the off-screen platform: a real OpenGL context
// without a display, frames that become snapshots at PresentGraph, and the
// pages left as they were. Each case runs in a child process of its own.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "window/graph_inspect.h"
#include "window/graph_window.h"
#include "window/png_file.h"
#include "window/tests/window_run_test.h"

namespace {

using GlModeTest = WindowRunTest;

// A red background and a green square in the top-left quarter of the
// window, in window coordinates (y down), at depth `z`.
void DrawFrame(float red, float z) {
  glClearColor(red, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, 800, 600, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glColor3f(0, 1, 0);
  glBegin(GL_QUADS);
  glVertex3f(0, 0, z);
  glVertex3f(400, 0, z);
  glVertex3f(400, 300, z);
  glVertex3f(0, 300, z);
  glEnd();
}

TEST_F(GlModeTest, PresentedFramesAreTheSnapshotsAndKeysComeBetweenThem) {
  setenv("GRAPHWINDOW_KEYS", "-,65", 1);
  auto program = [] {
    EnableGraphGL();
    OpenGraphWindow(9, 6, "T");
    PlotPixel(700, 500, MakeRgbColor(0, 0, 255));
    SelectGLTarget(true);
    GLint depthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    if (depthBits < 24) std::exit(10);
    DrawFrame(1, 0);
    PresentGraph(2);  // snapshot 1, no key
    if (KeyWaiting()) std::exit(11);
    DrawFrame(0.5f, 0);
    PresentGraph(2);  // snapshot 2, then "A"
    if (!KeyWaiting() || ReadKeyCode() != 65) std::exit(12);
    SelectGLTarget(false);
    ReadKeyCode();  // snapshot 3: the page again; the script is used up
    std::exit(0);
  };
  EXPECT_EXIT(program(), ::testing::ExitedWithCode(3), "");
  EXPECT_EQ(SnapshotPixel(1, 100, 100), 0x00FF00u);
  EXPECT_EQ(SnapshotPixel(1, 600, 100), 0xFF0000u);
  EXPECT_EQ(SnapshotPixel(1, 100, 500), 0xFF0000u);
  EXPECT_EQ(SnapshotPixel(2, 600, 500) >> 16, 0x80u);
  // The page under OpenGL kept its own pixels.
  EXPECT_EQ(SnapshotPixel(3, 700, 500), 0x0000FFu);
  EXPECT_EQ(SnapshotPixel(3, 100, 100), 0x000000u);
  // The set-up is no window operation: the trace starts at the window.
  EXPECT_EQ(Trace().rfind("OpenGraphWindow 9 6 T\n", 0), 0u);
  EXPECT_NE(Trace().find("SelectGLTarget 1\nPresentGraph 2\nKeyWaiting = 0\n"), std::string::npos);
}

TEST_F(GlModeTest, DepthTestKeepsTheNearerSurface) {
  setenv("GRAPHWINDOW_KEYS", "-", 1);
  auto program = [] {
    EnableGraphGL();
    OpenGraphWindow(9, 6, "T");
    SelectGLTarget(true);
    glEnable(GL_DEPTH_TEST);
    DrawFrame(0, 0.5f);  // green square, farther
    glColor3f(0, 0, 1);  // a blue one behind it, drawn later
    glBegin(GL_QUADS);
    glVertex3f(200, 150, -0.9f);
    glVertex3f(600, 150, -0.9f);
    glVertex3f(600, 450, -0.9f);
    glVertex3f(200, 450, -0.9f);
    glEnd();
    PresentGraph(2);
    SelectGLTarget(false);
    CloseGraphWindow();
    std::exit(0);
  };
  EXPECT_EXIT(program(), ::testing::ExitedWithCode(0), "");
  // glOrtho's near is -1: larger z is nearer, so the blue square stays behind.
  EXPECT_EQ(SnapshotPixel(1, 300, 200), 0x00FF00u);
  EXPECT_EQ(SnapshotPixel(1, 500, 400), 0x0000FFu);
}

// A window opened without the OpenGL set-up before it is a plain one; the
// OpenGL mode then ends the program with a message, as on screen.
TEST_F(GlModeTest, OpenGlModeWithoutTheSetUpBeforeTheWindowEndsTheProgram) {
  setenv("GRAPHWINDOW_KEYS", "-", 1);
  auto withoutSetUp = [] {
    OpenGraphWindow(9, 6, "T");
    SelectGLTarget(true);
    std::exit(0);
  };
  auto setUpTooLate = [] {
    OpenGraphWindow(9, 6, "T");
    EnableGraphGL();
    SelectGLTarget(true);
    std::exit(0);
  };
  EXPECT_EXIT(withoutSetUp(), ::testing::ExitedWithCode(1), "EnableGraphGL was not called");
  EXPECT_EQ(Trace(), "OpenGraphWindow 9 6 T\nSelectGLTarget 1\n");
  EXPECT_EXIT(setUpTooLate(), ::testing::ExitedWithCode(1), "EnableGraphGL was not called");
}

}  // namespace
