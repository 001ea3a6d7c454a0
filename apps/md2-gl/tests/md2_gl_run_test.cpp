// md2-gl as a user runs it, off screen: the model "sydney.md2" of the folder it starts
// in, the keys from a script, every presented frame a snapshot.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/gl_program_run.h"

namespace {

class Md2GlRun : public GlProgramRun {
 protected:
  int Run(const std::string& keys) { return GlProgramRun::Run(MD2_GL, keys); }

  // The colours of snapshot n's lit pixels.
  std::set<std::array<int, 3>> Colours(int n) const {
    const std::vector<uint8_t> rgb = Snapshot(n);
    std::set<std::array<int, 3>> colours;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
      if (rgb[i] | rgb[i + 1] | rgb[i + 2]) colours.insert({rgb[i], rgb[i + 1], rgb[i + 2]});
    return colours;
  }
};

// The corners of UprightSquare(0), moved `shift` along x, as the start camera (eye at
// (0, 5, 100) looking at the origin) shows them.
std::vector<std::array<double, 2>> SquareAtStart(double shift) {
  std::vector<std::array<double, 2>> outline;
  for (const auto& [x, z] :
       std::vector<std::array<double, 2>>{{-10, -10}, {10, -10}, {10, 10}, {-10, 10}})
    outline.push_back(WindowPosition({0, 5, 100}, {0, 0, 0}, {0, 1, 0}, {x + shift, z, 0}));
  return outline;
}

TEST_F(Md2GlRun, WithoutItsModelTheWindowStaysBlackAndAnswersTheKeys) {
  // No key, Left as its two bytes, Up, Enter, F1, Esc.
  EXPECT_EQ(Run("-,0,75,72,13,59,27"), 0);
  ASSERT_EQ(SnapshotCount(), 7);
  for (int n = 1; n <= 7; ++n) EXPECT_EQ(Lit(n).count, 0) << n;
  EXPECT_EQ(trace_,
            "OpenGraphWindow 9 6 MD2 VIEWER\n"
            "SelectGLTarget 1\n"
            "PresentGraph 2\n"
            "KeyWaiting = 0\n"
            "PresentGraph 2\n"
            "KeyWaiting = 1\n"
            "ReadKeyCode = 0\n"
            "ReadKeyCode = 75\n"
            "PresentGraph 2\n"
            "KeyWaiting = 1\n"
            "ReadKeyCode = 72\n"
            "PresentGraph 2\n"
            "KeyWaiting = 1\n"
            "ReadKeyCode = 13\n"
            "PresentGraph 2\n"
            "KeyWaiting = 1\n"
            "ReadKeyCode = 59\n"
            "PresentGraph 2\n"
            "KeyWaiting = 1\n"
            "ReadKeyCode = 27\n"
            "SelectGLTarget 0\n"
            "CloseGraphWindow\n");
}

TEST_F(Md2GlRun, ShowsTheFrameAboutTheOriginAndEnterStepsToTheNext) {
  // Frame 1 stands 10 units right of frame 0.
  WriteFile("sydney.md2", ModelBytes(UprightSquare(0, 2, 10)));
  EXPECT_EQ(Run("-,13,-,13,27"), 0);
  ASSERT_EQ(SnapshotCount(), 5);
  ExpectLitBox(Lit(1), SquareAtStart(0));
  // The list is only shown again until Enter compiles the next frame, in new colours.
  EXPECT_EQ(Snapshot(2), Snapshot(1));
  ExpectLitBox(Lit(3), SquareAtStart(10));
  ExpectLitBox(Lit(5), SquareAtStart(0));  // after the last frame, frame 0 again
  // One colour for each triangle.
  const std::set<std::array<int, 3>> before = Colours(1);
  const std::set<std::array<int, 3>> after = Colours(3);
  EXPECT_EQ(before.size(), 2u);
  EXPECT_EQ(after.size(), 2u);
  EXPECT_NE(before, after);
}

TEST_F(Md2GlRun, TheSampleWalksInTheMiddleOfTheWindow) {
  std::filesystem::copy_file(std::filesystem::path(SAMPLES) / "sydney.md2",
                             std::filesystem::path(WriteFile("sydney.md2", {})),
                             std::filesystem::copy_options::overwrite_existing);
  // Frames 0 to 3 (Enter three times), then frame 3 turned to its side: Left 18 times.
  EXPECT_EQ(Run("13*3,-,75*18,27"), 0);
  const LitArea front = Lit(4);
  // About 58 units tall: some 480 of the window's 600 rows, standing a little above the
  // middle, as wide as the arms reach.
  EXPECT_NEAR(front.bottom - front.top, 480, 40);
  EXPECT_NEAR((front.top + front.bottom) / 2.0, 300, 40);
  EXPECT_NEAR((front.left + front.right) / 2.0, 400, 10);
  EXPECT_LT(front.right - front.left, 260);
  EXPECT_NE(Snapshot(1), Snapshot(4)) << "the frames differ";
  // From the side, the walking legs spread along the window.
  const LitArea side = Lit(23);
  EXPECT_GT(side.right - side.left, front.right - front.left);
}

}  // namespace
