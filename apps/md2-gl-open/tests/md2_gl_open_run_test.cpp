// md2-gl-open as a user runs it, off screen: the model names come from standard input
// (the console form of the file dialog), the keys from a script, and every presented
// frame is a snapshot.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tests/support/gl_program_run.h"

namespace {

class Md2GlOpenRun : public GlProgramRun {
 protected:
  int Run(const std::string& keys, const std::string& names) {
    return GlProgramRun::Run(MD2_GL_OPEN, keys, names);
  }
};

// Where the start camera (eye at (0, 0, 100) looking at (0, 5, 0)) puts a point of the
// model, whose z is OpenGL's y.
std::array<double, 2> AtStart(double x, double y, double z) {
  return WindowPosition({0, 0, 100}, {0, 5, 0}, {0, 1, 0}, {x, z, y});
}

// The corners of UprightSquare(5) as the start camera shows them, moved `shift` along x.
std::vector<std::array<double, 2>> SquareAtStart(double shift = 0) {
  return {AtStart(-10 + shift, 0, -5), AtStart(10 + shift, 0, -5), AtStart(10 + shift, 0, 15),
          AtStart(-10 + shift, 0, 15)};
}

TEST_F(Md2GlOpenRun, OpensInOpenGlModeAndPollsForKeys) {
  WriteFile("square.md2", ModelBytes(UprightSquare(5)));
  // No key, Left as its two bytes, Esc.
  EXPECT_EQ(Run("-,0,75,27", "square.md2\n"), 0);
  EXPECT_EQ(output_, "square.md2\n");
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
            "ReadKeyCode = 27\n"
            "SelectGLTarget 0\n"
            "CloseGraphWindow\n");
}

TEST_F(Md2GlOpenRun, DrawsTheModelAboutThePointTheCameraLooksAt) {
  WriteFile("square.md2", ModelBytes(UprightSquare(5)));
  EXPECT_EQ(Run("27", "square.md2\n"), 0);
  // The square's centre is the point looked at: the middle of the window.
  const LitArea lit = Lit(1);
  ExpectLitBox(lit, SquareAtStart());
  EXPECT_NEAR((lit.left + lit.right + 1) / 2.0, 400, 1);
  EXPECT_NEAR((lit.top + lit.bottom + 1) / 2.0, 300, 2);
  // Triangle 0, the lower right half, in (0, 0, 150/256); triangle 1 of 2, the upper
  // left half, in (1/2, 1/256, 151/256). Times 255 and rounded.
  const std::array<int, 3> lowerRight = Pixel(1, lit.right - 10, lit.bottom - 10);
  const std::array<int, 3> upperLeft = Pixel(1, lit.left + 10, lit.top + 10);
  EXPECT_EQ(lowerRight, (std::array<int, 3>{0, 0, 149}));
  EXPECT_NEAR(upperLeft[0], 127.5, 1);
  EXPECT_EQ(upperLeft[1], 1);
  EXPECT_EQ(upperLeft[2], 150);
}

TEST_F(Md2GlOpenRun, PlaysTheAnimationInFiftyStepsAFrame) {
  // Frame 1 stands 20 units right of frame 0.
  WriteFile("square.md2", ModelBytes(UprightSquare(5, 2, 20)));
  EXPECT_EQ(Run("-*52,27", "square.md2\n"), 0);
  ExpectLitBox(Lit(1), SquareAtStart(0));    // step 0 of 50: frame 0
  ExpectLitBox(Lit(26), SquareAtStart(10));  // step 25: half way
  ExpectLitBox(Lit(51), SquareAtStart(20));  // step 50: frame 1
  ExpectLitBox(Lit(52), SquareAtStart(20));  // frame 1 on its way back to frame 0
  ExpectLitBox(Lit(53), SquareAtStart(19.6));
}

struct CullCase {
  const char* what;
  bool reversed;  // the square's corners in the other order: it faces -y
  bool litFromTheFront;
};

void PrintTo(const CullCase& c, std::ostream* out) {
  *out << c.what;
}

class Md2GlOpenCullRun : public Md2GlOpenRun, public testing::WithParamInterface<CullCase> {};

// Left 36 times turns the eye 180 degrees about the model, to its back.
TEST_P(Md2GlOpenCullRun, ShowsOnlyTheFacesTurnedToTheEye) {
  TestModel model = UprightSquare(5);
  if (GetParam().reversed) model.triangles = {{0, 2, 1}, {0, 3, 2}};
  WriteFile("square.md2", ModelBytes(model));
  EXPECT_EQ(Run("75*36,27", "square.md2\n"), 0);
  ASSERT_EQ(SnapshotCount(), 37);
  const LitArea front = Lit(1);
  const LitArea back = Lit(37);
  if (GetParam().litFromTheFront) {
    ExpectLitBox(front, SquareAtStart());
    EXPECT_EQ(back.count, 0);
  } else {
    EXPECT_EQ(front.count, 0);
    // From behind, the square's right (+x) is on the left of the window.
    std::vector<std::array<double, 2>> outline;
    for (const auto& corner :
         std::vector<std::array<double, 3>>{{-10, -5, 0}, {10, -5, 0}, {10, 15, 0}, {-10, 15, 0}})
      outline.push_back(WindowPosition({0, 0, -100}, {0, 5, 0}, {0, 1, 0}, corner));
    ExpectLitBox(back, outline);
  }
}

INSTANTIATE_TEST_SUITE_P(Windings, Md2GlOpenCullRun,
                         testing::Values(CullCase{"FacingTheStart", false, true},
                                         CullCase{"FacingAway", true, false}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(Md2GlOpenRun, EnterAsksAgainAndTheNextModelStartsAfresh) {
  WriteFile("walk.md2", ModelBytes(UprightSquare(5, 3, 10)));
  // Four times Left and three passes more, Enter; the same model again, two passes, Esc.
  EXPECT_EQ(Run("75*4,-*3,13,-,27", "walk.md2\nwalk.md2\n"), 0);
  EXPECT_EQ(output_, "walk.md2\nwalk.md2\n");
  ASSERT_EQ(SnapshotCount(), 10);
  EXPECT_NE(Snapshot(8), Snapshot(1)) << "turned by 20 degrees, 7 steps on";
  EXPECT_EQ(Snapshot(9), Snapshot(1)) << "the start view and frame again";
}

TEST_F(Md2GlOpenRun, ControlBytesOfTheNameAreWrittenAsQuestionMarks) {
  const std::string name = "tab\there\x7f.md2";
  WriteFile(name, ModelBytes(UprightSquare(5)));
  EXPECT_EQ(Run("27", name + "\n"), 0);
  EXPECT_EQ(output_, "tab?here?.md2\n");
  EXPECT_GT(Lit(1).count, 0);
}

TEST_F(Md2GlOpenRun, ACancelledQuestionShowsNothingAndAnswersTheKeys) {
  // The end of input cancels: the name is empty and no model opens.
  EXPECT_EQ(Run("-,59,72,27", ""), 0);
  EXPECT_EQ(output_, "\n");
  ASSERT_EQ(SnapshotCount(), 4);
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(Lit(n).count, 0) << n;
}

}  // namespace
