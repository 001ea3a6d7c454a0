// A test fixture with the graphics window open off screen and every window
// operation traced, so that tests can check both the pixels and the calls
// that drew them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

class TracedWindowTest : public ::testing::Test {
 protected:
  // Opens the window with this driver (9 RGB, 3 palette); the trace starts
  // there.
  void OpenTracedWindow(int driver);
  void TearDown() override;

  // The trace lines written since the window was opened. Closes the window,
  // so pixels must be read before.
  std::vector<std::string> TraceLines();
  // The same as one text, as the window wrote it.
  std::string TraceText();
  // Only the lines of this operation.
  std::vector<std::string> TraceOf(const std::string& operation);

 private:
  uintmax_t traceStart_ = 0;
};
