// dxf-view as a user runs it, off screen: the keys come from a script and
// the trace shows every window operation the program makes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/program_run.h"

namespace {

class DxfViewRun : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("dxf-view-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  void WriteDrawing(const std::string& text) {
    std::ofstream(folder_ / "dxf.dxf", std::ios::binary) << text;
  }

  // Runs dxf-view in the test's folder with the key script; returns the exit
  // status and keeps the trace lines and what went to standard error.
  int Run(const std::string& keys) {
    const std::string trace = (folder_ / "trace.txt").string();
    const std::string errors = (folder_ / "errors.txt").string();
    const int status = RunProgram(DXF_VIEW, folder_.string(),
                                  {{"GRAPHWINDOW_PLATFORM", "offscreen"},
                                   {"GRAPHWINDOW_KEYS", keys},
                                   {"GRAPHWINDOW_TRACE", trace}},
                                  20, "", "", errors);
    std::ifstream in(trace);
    trace_.clear();
    for (std::string line; std::getline(in, line);) trace_.push_back(line);
    std::stringstream text;
    text << std::ifstream(errors).rdbuf();
    errors_ = text.str();
    return status;
  }

  // The number of DrawLine calls in each drawing pass, a pass starting at
  // each ClearGraphWindow.
  std::vector<int> LinesPerPass() const {
    std::vector<int> passes;
    for (const std::string& line : trace_) {
      if (line == "ClearGraphWindow") passes.push_back(0);
      if (line.rfind("DrawLine ", 0) == 0 && !passes.empty()) ++passes.back();
    }
    return passes;
  }

  std::filesystem::path folder_;
  std::vector<std::string> trace_;
  std::string errors_;
};

// One line, fitted to the window's width (799 pixels), which a sketched pass
// draws as 32 curves of 19 pieces.
const char* const kOneLine =
    "  0\nLINE\n  8\n0\n 10\n10\n 20\n10\n 30\n0.0\n 11\n50\n 21\n10\n 31\n0.0\n  0\nEOF\n";

TEST_F(DxfViewRun, DrawsExactlyFirstThenAlternatesOnEveryKeyByte) {
  WriteDrawing(kOneLine);
  EXPECT_EQ(Run("27"), 0);
  EXPECT_EQ(trace_.front(), "OpenGraphWindow 3 6 DXF VELIRANT");
  EXPECT_EQ(trace_.back(), "CloseGraphWindow");
  EXPECT_EQ(LinesPerPass(), std::vector<int>{1});

  EXPECT_EQ(Run("32,13,27"), 0);
  EXPECT_EQ(LinesPerPass(), (std::vector<int>{1, 608, 1}));
  // An extended key is two bytes, two drawings: the style ends where it was.
  // The close box likewise, and does not end the program.
  EXPECT_EQ(Run("0,72,0,107,27"), 0);
  EXPECT_EQ(LinesPerPass(), (std::vector<int>{1, 608, 1, 608, 1}));
}

TEST_F(DxfViewRun, EscDuringADrawingEndsItWithoutDrawingAgain) {
  // A million cycles of lines that are nothing: the key script hands over
  // the Esc while the pass is still reading, before the line at the end.
  std::string text(2200000, '\n');
  text += kOneLine;
  WriteDrawing(text);
  EXPECT_EQ(Run("27"), 0);
  EXPECT_EQ(LinesPerPass(), std::vector<int>{0});
  EXPECT_NE(std::find(trace_.begin(), trace_.end(), "ReadKeyCode = 27"), trace_.end());
}

TEST_F(DxfViewRun, MissingDrawingLeavesTheWindowClearedAndKeysWork) {
  EXPECT_EQ(Run("32,32,27"), 0);
  EXPECT_EQ(LinesPerPass(), (std::vector<int>{0, 0, 0}));
}

TEST_F(DxfViewRun, BadNumberEndsTheProgramWithItsReport) {
  WriteDrawing("  0\nLINE\n 10\n1,5\n 20\n1\n  0\nEOF\n");
  EXPECT_EQ(Run("27"), 106);
  EXPECT_EQ(errors_.rfind("Runtime error 106 at $", 0), 0u) << errors_;
  EXPECT_EQ(trace_.back(), "CloseGraphWindow");
}

TEST_F(DxfViewRun, SampleDrawingShowsEveryEntityKind) {
  std::filesystem::copy_file(SAMPLES "/dxf.dxf", folder_ / "dxf.dxf");
  EXPECT_EQ(Run("32,27"), 0);
  for (const char* operation :
       {"DrawLine", "DrawCircle", "DrawArc", "PlotPixel", "DrawText", "FillPolygon"})
    EXPECT_NE(std::find_if(trace_.begin(), trace_.end(),
                           [&](const std::string& line) {
                             return line.rfind(std::string(operation) + " ", 0) == 0;
                           }),
              trace_.end())
        << operation;
  const std::vector<int> passes = LinesPerPass();
  ASSERT_EQ(passes.size(), 2u);
  EXPECT_GT(passes[1], 10 * passes[0]);  // sketched lines are chains of pieces
}

}  // namespace
