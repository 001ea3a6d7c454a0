/*
 * Opens a traced window with the RGB driver before each test.
 */
#include "jpeg/tests/jpeg_window_test.h"

#include "window/graph_codes.h"

void JpegWindowTest::SetUp() {
  OpenTracedWindow(kRgbDriver);
}
