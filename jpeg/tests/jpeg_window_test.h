// The traced window fixture of the decoder's tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "jpeg/jpeg_decoder.h"
#include "jpeg/tests/jpeg_test_state.h"
#include "tests/support/traced_window.h"
#include "window/graph_inspect.h"
#include "window/graph_window.h"

class JpegWindowTest : public TracedWindowTest {
 protected:
  void SetUp() override;
};

inline uint32_t Rgb(int red, int green, int blue) {
  return static_cast<uint32_t>(red | green << 8 | blue << 16);
}

// Where a picture that fits the window starts: (799 - width) / 2 truncated.
inline int LeftOf(int width) {
  return (799 - width) / 2;
}
inline int TopOf(int height) {
  return (599 - height) / 2;
}

// The window pixel of picture pixel (x, y) of a picture that fits.
inline uint32_t PicturePixel(int width, int height, int x, int y, int page = 0) {
  return GraphPagePixel(page, LeftOf(width) + x, TopOf(height) + y);
}
