#include "jpeg/tests/jpeg_window_test.h"

void JpegWindowTest::SetUp() {
  currentPage = 0;
  jpegProgramChoices = {};
  jpegPlainPaths = false;
  OpenTracedWindow(9);
}

void JpegWindowTest::TearDown() {
  TracedWindowTest::TearDown();
  jpegPlainPaths = false;
}
