// md2-wire as a user runs it, off screen: the keys come from a script and
// the trace shows every window operation the program makes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "md2/tests/md2_test_file.h"
#include "tests/support/program_run.h"

namespace {

class Md2WireRun : public ModelFileTest {
 protected:
  // Runs md2-wire in the test's folder with the key script; returns the
  // exit status and leaves the trace in trace_.
  int Run(const std::string& keys) {
    const std::string folder = std::filesystem::path(WriteFile("trace.txt", {})).parent_path();
    const int status = RunProgram(MD2_WIRE, folder,
                                  {{"GRAPHWINDOW_PLATFORM", "offscreen"},
                                   {"GRAPHWINDOW_KEYS", keys},
                                   {"GRAPHWINDOW_TRACE", folder + "/trace.txt"}});
    std::ifstream in(folder + "/trace.txt");
    std::stringstream text;
    text << in.rdbuf();
    trace_ = text.str();
    return status;
  }

  std::string trace_;
};

// One triangle with corners at the origin, 10 along x and 10 along z, and a
// second frame that lifts it 5 units.
TestModel Triangle() {
  TestModel model;
  model.triangles = {{0, 1, 2}};
  const std::vector<std::array<uint8_t, 4>> corners = {{0, 0, 0, 0}, {10, 0, 0, 0}, {0, 0, 10, 0}};
  model.frames = {{{1, 1, 1}, {0, 0, 0}, corners}, {{1, 1, 1}, {0, 0, 5}, corners}};
  return model;
}

TEST_F(Md2WireRun, DrawsEachPassAndAnswersTheKeys) {
  WriteFile("faerie.md2", ModelBytes(Triangle()));
  // Enter, Enter (back to frame 0), Up (tilt 95), Esc.
  EXPECT_EQ(Run("13,13,0,72,27"), 0);
  EXPECT_EQ(trace_,
            "OpenGraphWindow 3 6 MD2 VIEWER\n"
            "SetDrawPage 0\n"
            "SetShownPage 0\n"
            "GraphMaxX = 799\n"
            "GraphMaxY = 599\n"
            "MakeRgbColor 255 128 128 = 64\n"
            // Frame 0, drawn on the shown page.
            "SetDrawColor 64\n"
            "DrawLine 400 299 420 299\n"
            "DrawLine 400 299 400 279\n"
            "DrawLine 420 299 400 279\n"
            "SetShownPage 0\n"
            "ReadKeyCode = 13\n"
            "SetDrawPage 1\n"
            "ClearGraphWindow\n"
            // Frame 1, drawn on the hidden page and then shown.
            "SetDrawColor 64\n"
            "DrawLine 400 289 420 289\n"
            "DrawLine 400 289 400 269\n"
            "DrawLine 420 289 400 269\n"
            "SetShownPage 1\n"
            "ReadKeyCode = 13\n"
            "SetDrawPage 0\n"
            "ClearGraphWindow\n"
            // Past the last frame: frame 0 again.
            "SetDrawColor 64\n"
            "DrawLine 400 299 420 299\n"
            "DrawLine 400 299 400 279\n"
            "DrawLine 420 299 400 279\n"
            "SetShownPage 0\n"
            "ReadKeyCode = 0\n"
            "ReadKeyCode = 72\n"
            "SetDrawPage 1\n"
            "ClearGraphWindow\n"
            // Tilted to 95 degrees: the top corner leans back.
            "SetDrawColor 64\n"
            "DrawLine 400 299 420 299\n"
            "DrawLine 400 299 400 280\n"
            "DrawLine 420 299 400 280\n"
            "SetShownPage 1\n"
            "ReadKeyCode = 27\n"
            "SetDrawPage 0\n"
            "ClearGraphWindow\n"
            "CloseGraphWindow\n");
}

TEST_F(Md2WireRun, WithoutItsModelTheWindowStaysEmptyAndAnswersTheKeys) {
  // No "faerie.md2" in the folder: every pass draws nothing.
  EXPECT_EQ(Run("13,32,0,72,0,107,27"), 0);
  EXPECT_EQ(trace_.find("DrawLine"), std::string::npos);
  EXPECT_NE(trace_.find("ReadKeyCode = 107\n"), std::string::npos);
  EXPECT_NE(trace_.find("CloseGraphWindow\n"), std::string::npos);
}

TEST_F(Md2WireRun, AUsedUpScriptEndsTheRunWithStatusThree) {
  WriteFile("faerie.md2", ModelBytes(Triangle()));
  EXPECT_EQ(Run("13"), 3);
  EXPECT_EQ(trace_.find("CloseGraphWindow"), std::string::npos);
}

}  // namespace
