// The window that whole-file tests draw into: off screen, in RGB, without
// keys; opened anew for each test (and by SetUp() again within one).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include "window/graph_window.h"

class OffscreenRgbWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("GRAPHWINDOW_PLATFORM", "offscreen", 1);
    unsetenv("GRAPHWINDOW_KEYS");
    OpenGraphWindow(kRgbDriver, kMode800x600, "T");
  }
  void TearDown() override { CloseGraphWindow(); }
};
