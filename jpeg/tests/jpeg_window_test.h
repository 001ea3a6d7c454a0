// A test fixture with the window open off screen and every window operation
// traced, so that tests can check both the pixels and the calls that drew
// them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "jpeg/jpeg_decoder.h"
#include "jpeg/jpeg_internal.h"
#include "jpeg/tests/jpeg_test_state.h"
#include "window/graph_inspect.h"
#include "window/graph_window.h"

class JpegWindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The trace lines written since SetUp. Closes the window, so pixels must be
  // read before.
  std::vector<std::string> TraceLines();
  // The same as one text, as the window wrote it.
  std::string TraceText();
  // Only the lines of this operation.
  std::vector<std::string> TraceOf(const std::string& operation);

 private:
  uintmax_t traceStart_ = 0;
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
