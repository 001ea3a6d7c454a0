// The two OpenGL model views: md2-gl-open's animation and md2-gl's frame at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "md2/tests/md2_test_file.h"
#include "md2/view/animation_view.h"
#include "md2/view/frame_view.h"
#include "window/key_codes.h"

namespace {

// ---- Keys ----

AnimationState Animation(int16_t azimuth, int16_t elevation, int16_t distance) {
  // StartAnimation(3) supplies the frame pair and the step counts, so two states built here can
  // differ only in the eye.
  AnimationState state = StartAnimation(3);
  state.azimuth = azimuth;
  state.elevation = elevation;
  state.distance = distance;
  return state;
}

// The expected state is a whole AnimationState, but only its eye is compared with the result; the
// animation fields are compared with `before`.
struct AnimationKeyCase {
  // Becomes the test's name, so it must be unique in the suite and hold only letters, digits and
  // underscores.
  const char* what;
  AnimationState before;
  uint8_t keyCode;
  AnimationState after;
};

// GoogleTest finds this by argument lookup and prints the case's name when a test fails, instead
// of the bytes of the struct.
void PrintTo(const AnimationKeyCase& c, std::ostream* out) {
  *out << c.what;
}

class AnimationKeyTest : public testing::TestWithParam<AnimationKeyCase> {};

TEST_P(AnimationKeyTest, MovesTheEye) {
  const AnimationKeyCase& c = GetParam();
  AnimationState state = c.before;
  // The overload without a frame count belongs to the animation view, whose keys cannot step
  // frames.
  ApplyKey(c.keyCode, state);
  EXPECT_EQ(state.azimuth, c.after.azimuth);
  EXPECT_EQ(state.elevation, c.after.elevation);
  EXPECT_EQ(state.distance, c.after.distance);
  // The keys never touch the animation.
  EXPECT_EQ(state.fromFrame, c.before.fromFrame);
  EXPECT_EQ(state.toFrame, c.before.toFrame);
  EXPECT_EQ(state.frameStep, c.before.frameStep);
  EXPECT_EQ(state.stepsPerFrame, c.before.stepsPerFrame);
}

// A press moves a value by 5. The character cases hold because an extended key arrives as its scan
// code, which is the same byte as a character: F1 is 59, also ';', and Up is 72, also 'H'.
// Lower-case 'k' is a different byte from 'K' and does nothing. The wrapping cases are taken
// modulo 65536: 32767 + 5 = 32772, less 65536 gives -32764, and -32768 - 5 comes round to 32763.
INSTANTIATE_TEST_SUITE_P(
    Keys, AnimationKeyTest,
    testing::Values(
        AnimationKeyCase{"F1MovesOut", Animation(0, 0, 100), key::kF1, Animation(0, 0, 105)},
        AnimationKeyCase{"SemicolonActsLikeF1", Animation(0, 0, 100), ';', Animation(0, 0, 105)},
        AnimationKeyCase{"F2MovesIn", Animation(0, 0, 100), key::kF2, Animation(0, 0, 95)},
        AnimationKeyCase{"LessThanActsLikeF2", Animation(0, 0, 100), '<', Animation(0, 0, 95)},
        AnimationKeyCase{"F2PassesZero", Animation(0, 0, 3), key::kF2, Animation(0, 0, -2)},
        AnimationKeyCase{"UpRaises", Animation(0, 0, 100), key::kUp, Animation(0, 5, 100)},
        AnimationKeyCase{"HActsLikeUp", Animation(0, 0, 100), 'H', Animation(0, 5, 100)},
        AnimationKeyCase{"DownLowers", Animation(0, 0, 100), key::kDown, Animation(0, -5, 100)},
        AnimationKeyCase{"PActsLikeDown", Animation(0, 0, 100), 'P', Animation(0, -5, 100)},
        AnimationKeyCase{"UpPast90IsNotHeld", Animation(0, 90, 100), key::kUp,
                         Animation(0, 95, 100)},
        AnimationKeyCase{"LeftTurnsUp", Animation(0, 0, 100), key::kLeft, Animation(5, 0, 100)},
        AnimationKeyCase{"KActsLikeLeft", Animation(0, 0, 100), 'K', Animation(5, 0, 100)},
        AnimationKeyCase{"RightTurnsDown", Animation(0, 0, 100), key::kRight,
                         Animation(-5, 0, 100)},
        AnimationKeyCase{"MActsLikeRight", Animation(0, 0, 100), 'M', Animation(-5, 0, 100)},
        AnimationKeyCase{"AzimuthWraps", Animation(32767, 0, 100), key::kLeft,
                         Animation(-32764, 0, 100)},
        AnimationKeyCase{"ElevationWraps", Animation(0, -32768, 100), key::kDown,
                         Animation(0, 32763, 100)},
        AnimationKeyCase{"DistanceWraps", Animation(0, 0, 32767), key::kF1,
                         Animation(0, 0, -32764)},
        AnimationKeyCase{"EnterChangesNothing", Animation(1, 2, 3), key::kEnter,
                         Animation(1, 2, 3)},
        AnimationKeyCase{"EscChangesNothing", Animation(1, 2, 3), key::kEsc, Animation(1, 2, 3)},
        AnimationKeyCase{"CloseBoxChangesNothing", Animation(1, 2, 3), key::kCloseBox,
                         Animation(1, 2, 3)},
        AnimationKeyCase{"ZeroChangesNothing", Animation(1, 2, 3), 0, Animation(1, 2, 3)},
        AnimationKeyCase{"OtherKeyChangesNothing", Animation(1, 2, 3), 'k', Animation(1, 2, 3)}),
    [](const auto& info) { return std::string(info.param.what); });

FrameState Frame(int16_t azimuth, int16_t eyeHeight, int16_t distance, int16_t frame) {
  // Filled by position, so the arguments must stay in the order FrameState declares its fields.
  return {azimuth, eyeHeight, distance, frame};
}

struct FrameKeyCase {
  const char* what;
  FrameState before;
  uint8_t keyCode;
  // The number of frames Enter steps through; the camera keys give the same result whatever it is.
  int32_t frameCount;
  FrameState after;
};

void PrintTo(const FrameKeyCase& c, std::ostream* out) {
  *out << c.what;
}

class FrameKeyTest : public testing::TestWithParam<FrameKeyCase> {};

TEST_P(FrameKeyTest, MovesTheEyeOrStepsTheFrame) {
  const FrameKeyCase& c = GetParam();
  FrameState state = c.before;
  // The call with a frame count picks the frame view's ApplyKey; all four fields are compared, so
  // a key that also moved something else would fail.
  ApplyKey(c.keyCode, c.frameCount, state);
  EXPECT_EQ(state.azimuth, c.after.azimuth);
  EXPECT_EQ(state.eyeHeight, c.after.eyeHeight);
  EXPECT_EQ(state.distance, c.after.distance);
  EXPECT_EQ(state.frame, c.after.frame);
}

// The eye starts at height 5, so Up gives 10 and Down gives 0. With 8 frames the last is 7, from
// which Enter returns to 0. A count of one, zero or less leaves no later frame to go to, so Enter
// stays at 0; INT32_MIN is included because subtracting one from it would overflow.
INSTANTIATE_TEST_SUITE_P(
    Keys, FrameKeyTest,
    testing::Values(
        FrameKeyCase{"F1MovesOut", kFrameStart, key::kF1, 8, Frame(0, 5, 105, 0)},
        FrameKeyCase{"SemicolonActsLikeF1", kFrameStart, ';', 8, Frame(0, 5, 105, 0)},
        FrameKeyCase{"F2MovesIn", kFrameStart, key::kF2, 8, Frame(0, 5, 95, 0)},
        FrameKeyCase{"LessThanActsLikeF2", kFrameStart, '<', 8, Frame(0, 5, 95, 0)},
        FrameKeyCase{"UpRaises", kFrameStart, key::kUp, 8, Frame(0, 10, 100, 0)},
        FrameKeyCase{"HActsLikeUp", kFrameStart, 'H', 8, Frame(0, 10, 100, 0)},
        FrameKeyCase{"DownLowers", kFrameStart, key::kDown, 8, Frame(0, 0, 100, 0)},
        FrameKeyCase{"PActsLikeDown", kFrameStart, 'P', 8, Frame(0, 0, 100, 0)},
        FrameKeyCase{"LeftTurns", kFrameStart, key::kLeft, 8, Frame(5, 5, 100, 0)},
        FrameKeyCase{"KActsLikeLeft", kFrameStart, 'K', 8, Frame(5, 5, 100, 0)},
        FrameKeyCase{"RightTurns", kFrameStart, key::kRight, 8, Frame(-5, 5, 100, 0)},
        FrameKeyCase{"MActsLikeRight", kFrameStart, 'M', 8, Frame(-5, 5, 100, 0)},
        FrameKeyCase{"HeightWraps", Frame(0, 32767, 100, 0), key::kUp, 8, Frame(0, -32764, 100, 0)},
        FrameKeyCase{"AzimuthWraps", Frame(-32768, 5, 100, 0), key::kRight, 8,
                     Frame(32763, 5, 100, 0)},
        FrameKeyCase{"DistanceWraps", Frame(0, 5, 32767, 0), key::kF1, 8, Frame(0, 5, -32764, 0)},
        FrameKeyCase{"EnterStepsTheFrame", Frame(1, 2, 3, 4), key::kEnter, 8, Frame(1, 2, 3, 5)},
        FrameKeyCase{"EnterAfterTheLastFrameGivesFrame0", Frame(1, 2, 3, 7), key::kEnter, 8,
                     Frame(1, 2, 3, 0)},
        FrameKeyCase{"EnterWithOneFrameStaysAt0", kFrameStart, key::kEnter, 1, kFrameStart},
        FrameKeyCase{"EnterWithoutFramesStaysAt0", kFrameStart, key::kEnter, 0, kFrameStart},
        FrameKeyCase{"EnterWithNegativeFrameCount", kFrameStart, key::kEnter, INT32_MIN,
                     kFrameStart},
        FrameKeyCase{"EscChangesNothing", Frame(1, 2, 3, 4), key::kEsc, 8, Frame(1, 2, 3, 4)},
        FrameKeyCase{"OtherKeyChangesNothing", Frame(1, 2, 3, 4), 'x', 8, Frame(1, 2, 3, 4)}),
    [](const auto& info) { return std::string(info.param.what); });

// ---- The animation's frames ----

TEST(StartAnimationTest, OpensAtTheStartValues) {
  // With two or more frames the first pair is 0 and 1. A model with fewer starts on the pair 0 and
  // 0 instead, which StillModelTest covers.
  const AnimationState state = StartAnimation(8);
  EXPECT_EQ(state.azimuth, 0);
  EXPECT_EQ(state.elevation, 0);
  EXPECT_EQ(state.distance, 100);
  EXPECT_EQ(state.fromFrame, 0);
  EXPECT_EQ(state.toFrame, 1);
  EXPECT_EQ(state.frameStep, 0);
  EXPECT_EQ(state.stepsPerFrame, 50);
}

// The frame pairs of `passes` passes from the start, each with the number of passes it
// lasted, and the frame steps seen.
struct Played {
  // Runs in playing order: a pair that comes back later gets a new entry, so the list also shows
  // the order of the pairs.
  std::vector<std::pair<std::array<int, 2>, int>> pairs;
  // One entry for each pass, including those that only extend a run.
  std::vector<int> steps;
};

// Plays the animation without drawing it. The state is noted before AdvanceFrame changes it, so
// the first entry is the start state and the advance after the last pass is not seen.
Played Play(int32_t frameCount, int passes) {
  Played played;
  AnimationState state = StartAnimation(frameCount);
  for (int pass = 0; pass < passes; ++pass) {
    const std::array<int, 2> pair = {state.fromFrame, state.toFrame};
    // Only the latest entry is compared, which keeps separate runs of the same pair apart. The
    // empty check must come first, since back() needs an element.
    if (played.pairs.empty() || played.pairs.back().first != pair)
      played.pairs.push_back({pair, 0});
    ++played.pairs.back().second;
    played.steps.push_back(state.frameStep);
    AdvanceFrame(frameCount, state);
  }
  return played;
}

// A pair lasts 51 passes, not 50, because the steps run from 0 to 50 with both ends shown. Four
// times 51 passes cover the three pairs of the cycle and the return to the first.
TEST(AdvanceFrameTest, ThreeFramesPlayEachPairFor51Passes) {
  const Played played = Play(3, 4 * 51);
  const std::vector<std::pair<std::array<int, 2>, int>> expected = {
      {{0, 1}, 51}, {{1, 2}, 51}, {{2, 0}, 51}, {{0, 1}, 51}};
  EXPECT_EQ(played.pairs, expected);
  // The step is the pass number modulo 51: pass 50 shows step 50 and pass 51 shows step 0 of the
  // next pair.
  for (size_t pass = 0; pass < played.steps.size(); ++pass)
    EXPECT_EQ(played.steps[pass], static_cast<int>(pass % 51)) << pass;
}

// From frame 1 the next is frame 0 again, so the two pairs alternate, each again for 51 passes.
TEST(AdvanceFrameTest, TwoFramesGoBackAndForth) {
  const std::vector<std::pair<std::array<int, 2>, int>> expected = {
      {{0, 1}, 51}, {{1, 0}, 51}, {{0, 1}, 51}};
  EXPECT_EQ(Play(2, 3 * 51).pairs, expected);
}

class StillModelTest : public testing::TestWithParam<int32_t> {};

// Both ends of the pair stay 0, so all 153 passes fall into one run. The step counter still turns
// over after 50, which only the recorded steps can show.
TEST_P(StillModelTest, FewerThanTwoFramesStayAtFrame0) {
  const Played played = Play(GetParam(), 3 * 51);
  const std::vector<std::pair<std::array<int, 2>, int>> expected = {{{0, 0}, 3 * 51}};
  EXPECT_EQ(played.pairs, expected);
  EXPECT_EQ(played.steps[50], 50);
  EXPECT_EQ(played.steps[51], 0);
}

// Counts of zero and below come from a damaged header rather than a real model, and must not lead
// to a frame number outside the file.
INSTANTIATE_TEST_SUITE_P(FrameCounts, StillModelTest, testing::Values(1, 0, -1, INT32_MIN));

// ---- Colours ----

struct ColorCase {
  // The triangle's place in the model, counted from 0.
  int32_t i;
  int32_t triangleCount;
  TriangleColor color;
};

// Red is i / triangleCount, green is (i mod 256) / 256 and blue is ((i + 150) mod 256) / 256. For
// i = 255 blue is 405 - 256 = 149, giving 149/256 = 0.58203125. The two rows with i = 256 differ
// only in the count, and only red changes with it, from 0.256 to 0.5.
TEST(AnimationColorTest, RedByPlaceGreenAndBlueByNumber) {
  const ColorCase cases[] = {
      {0, 1000, {0, 0, 0.5859375}},                     // blue 150/256
      {105, 1000, {0.105, 0.41015625, 0.99609375}},     // blue 255/256
      {106, 1000, {0.106, 0.4140625, 0}},               // (106 + 150) mod 256 = 0
      {255, 1000, {0.255, 0.99609375, 0.58203125}},     // green 255/256, blue 149/256
      {256, 1000, {0.256, 0, 0.5859375}},               // green starts again
      {256, 512, {0.5, 0, 0.5859375}},                  //
      {32766, 40000, {0.81915, 0.9921875, 0.578125}}};  // 32766 mod 256 = 254
  for (const ColorCase& c : cases) {
    const TriangleColor color = AnimationColor(c.i, c.triangleCount);
    EXPECT_DOUBLE_EQ(color.red, c.color.red) << c.i;
    EXPECT_DOUBLE_EQ(color.green, c.color.green) << c.i;
    EXPECT_DOUBLE_EQ(color.blue, c.color.blue) << c.i;
  }
}

// ---- Cameras ----

void ExpectLookAt(const LookAt& actual, const std::array<double, 9>& expected) {
  // Flattened in the argument order of gluLookAt, so the index printed on failure tells the value:
  // 0 to 2 the eye, 3 to 5 the centre, 6 to 8 the up vector. The comparison needs a tolerance
  // because the cosine of 90 degrees in radians does not come out as exactly zero.
  const std::array<double, 9> values = {actual.eyeX,    actual.eyeY,    actual.eyeZ,
                                        actual.centerX, actual.centerY, actual.centerZ,
                                        actual.upX,     actual.upY,     actual.upZ};
  for (size_t j = 0; j < values.size(); ++j) EXPECT_NEAR(values[j], expected[j], 1e-9) << j;
}

// The sine of 60 degrees and the cosine of 30.
constexpr double kHalfRoot3 = 0.86602540378443865;
// The sine and the cosine of 45 degrees.
constexpr double kHalfRoot2 = 0.70710678118654752;

// For distance d the expected eye is (-d cos(elevation) sin(azimuth), d sin(elevation), d
// cos(elevation) cos(azimuth)), and the up vector's y is cos(elevation). The centre stays at (0,
// 5, 0) whatever the state.
TEST(AnimationCameraTest, EyeCirclesThePointAboveTheOrigin) {
  // In front of the model on +z, looking at (0, 5, 0).
  ExpectLookAt(AnimationCamera(Animation(0, 0, 100)), {0, 0, 100, 0, 5, 0, 0, 1, 0});
  // Azimuth 90 puts the eye on -x.
  ExpectLookAt(AnimationCamera(Animation(90, 0, 100)), {-100, 0, 0, 0, 5, 0, 0, 1, 0});
  // Elevation 30 lifts it by half the distance; the up vector shrinks with cos 30.
  ExpectLookAt(AnimationCamera(Animation(0, 30, 100)),
               {0, 50, 100 * kHalfRoot3, 0, 5, 0, 0, kHalfRoot3, 0});
  // Both angles at once: cos 60 = 0.5 shortens the horizontal distance from 40 to 20, and azimuth
  // -135 splits it into +14.14 on x and -14.14 on z.
  ExpectLookAt(
      AnimationCamera(Animation(-135, 60, 40)),
      {40 * kHalfRoot2 * 0.5, 40 * kHalfRoot3, -40 * kHalfRoot2 * 0.5, 0, 5, 0, 0, 0.5, 0});
  // Past the top the eye is upside down: cos 120 is negative.
  ExpectLookAt(AnimationCamera(Animation(180, 120, 10)),
               {0, 10 * kHalfRoot3, 5, 0, 5, 0, 0, -0.5, 0});
}

// The eye is (d sin(azimuth), eyeHeight, d cos(azimuth)). The height does not shorten the distance
// from the axis, and the up vector stays (0, 1, 0).
TEST(FrameCameraTest, EyeCirclesTheVerticalAxisAtItsHeight) {
  ExpectLookAt(FrameCamera(kFrameStart), {0, 5, 100, 0, 0, 0, 0, 1, 0});
  // md2-gl's azimuth turns the other way round: 90 puts the eye on +x.
  ExpectLookAt(FrameCamera(Frame(90, 5, 100, 0)), {100, 5, 0, 0, 0, 0, 0, 1, 0});
  // The frame number, 3 here, must have no effect on the camera.
  ExpectLookAt(FrameCamera(Frame(180, -10, 50, 3)), {0, -10, -50, 0, 0, 0, 0, 1, 0});
  // A negative distance puts the eye on the opposite side: -20 times sin(-30) is 10, and -20 times
  // cos(-30) is about -17.32.
  ExpectLookAt(FrameCamera(Frame(-30, 0, -20, 0)), {10, 0, -20 * kHalfRoot3, 0, 0, 0, 0, 1, 0});
}

// ---- Passes ----

struct Emitted {
  // One entry for each triangle, against three entries in `vertices`. The two lists do not show
  // how the colour and vertex calls were interleaved.
  std::vector<std::array<float, 3>> colors;
  std::vector<std::array<float, 3>> vertices;
};
// Global because a TriangleSink holds plain function pointers, which cannot carry an object to
// record into. PassTest clears it before each test; a test that inspects several passes separately
// must clear it between them.
Emitted emitted;

void RecordColor(float red, float green, float blue) {
  emitted.colors.push_back({red, green, blue});
}

void RecordVertex(float x, float y, float z) {
  emitted.vertices.push_back({x, y, z});
}

constexpr TriangleSink kRecorder = {RecordColor, RecordVertex};

// One triangle whose corners decode to (10, 200, 0), (60, 200, 0) and (10, 200, 50) in
// frame 0. Each later frame moves it by (50, -100, 7) from the one before.
TestModel MovingTriangle(int frameCount) {
  // The scale is 1, so a corner is its packed bytes plus the frame's translation. In frame 2 the
  // third corner is (10, 200, 50) + (100, -200, 14) = (110, 0, 64).
  TestModel model;
  model.triangles = {{0, 1, 2}};
  const std::vector<std::array<uint8_t, 4>> corners = {
      {10, 200, 0, 0}, {60, 200, 0, 0}, {10, 200, 50, 0}};
  for (int f = 0; f < frameCount; ++f)
    model.frames.push_back({{1, 1, 1}, {50.0f * f, -100.0f * f, 7.0f * f}, corners});
  return model;
}

// Gives the pass tests a model file, an empty recording, and zeroed records that hold only the
// opened file's header.
class PassTest : public ModelFileTest {
 protected:
  void SetUp() override {
    // This override hides the base fixture's SetUp, so that has to be called here for its
    // preparation to happen.
    ModelFileTest::SetUp();
    emitted = {};
  }

  AnimationRecords OpenAnimation(const Bytes& bytes) {
    // Everything but the header starts at zero, which lets a test tell that a pass read nothing
    // into the other records.
    AnimationRecords records = {};
    records.header = OpenBytes(bytes);
    return records;
  }

  FrameRecords OpenFrames(const Bytes& bytes) {
    FrameRecords records = {};
    records.header = OpenBytes(bytes);
    return records;
  }
};

// The model's only triangle has number 0, so red is 0 / 1 and blue 150/256. That fraction is exact
// in binary, and step 0 shows the unmoved frame 0, so the values can be compared for equality.
TEST_F(PassTest, AnimationEmitsTheColourThenTheCornersWithYAndZExchanged) {
  AnimationRecords records = OpenAnimation(ModelBytes(MovingTriangle(2)));
  EmitAnimationPass(StartAnimation(2), kRecorder, records);
  const std::vector<std::array<float, 3>> colors = {{0, 0, 0.5859375f}};
  EXPECT_EQ(emitted.colors, colors);
  const std::vector<std::array<float, 3>> vertices = {{10, 0, 200}, {60, 0, 200}, {10, 50, 200}};
  EXPECT_EQ(emitted.vertices, vertices);
}

// Frame step s of 50 shows s/50 of the way from fromFrame to toFrame; the first step is
// fromFrame itself and the last toFrame itself.
TEST_F(PassTest, AnimationBlendsTheTwoFramesStepByStep) {
  AnimationRecords records = OpenAnimation(ModelBytes(MovingTriangle(3)));
  AnimationState state = StartAnimation(3);
  // Frames 1 and 2 differ in all three coordinates, and neither is the frame the animation starts
  // with.
  state.fromFrame = 1;
  state.toFrame = 2;
  for (int16_t step = 0; step <= 50; ++step) {
    // The sink only appends, so without clearing, index 2 would keep naming the first step's
    // corner.
    emitted = {};
    state.frameStep = step;
    EmitAnimationPass(state, kRecorder, records);
    ASSERT_EQ(emitted.vertices.size(), 3u);
    // In frame 1 this corner is (60, 100, 57) in model axes. One step adds 50/50 = 1 to x, -100/50
    // = -2 to y and 7/50 = 0.14 to z; y and z are then exchanged on the way to the sink.
    const std::array<float, 3>& corner = emitted.vertices[2];  // (10, 200, 50) in frame 0
    EXPECT_FLOAT_EQ(corner[0], 60 + step) << step;
    EXPECT_FLOAT_EQ(corner[1], 57 + 0.14f * step) << step;
    EXPECT_FLOAT_EQ(corner[2], 100 - 2 * step) << step;
  }
  // From frame 0 straight to frame 2: the first and the last corner at both ends.
  struct End {
    // Only the two ends of the blend are tried, steps 0 and 50.
    int16_t step;
    std::array<float, 3> first;
    std::array<float, 3> last;
  };
  // The frames need not be neighbours: this blend skips frame 1 and still has to end exactly on
  // frame 2.
  state.fromFrame = 0;
  state.toFrame = 2;
  for (const End& end :
       {End{0, {10, 0, 200}, {10, 50, 200}}, End{50, {110, 14, 0}, {110, 64, 0}}}) {
    emitted = {};
    state.frameStep = end.step;
    EmitAnimationPass(state, kRecorder, records);
    EXPECT_EQ(emitted.vertices[0], end.first) << end.step;
    EXPECT_EQ(emitted.vertices[2], end.last) << end.step;
  }
  // The records keep model axes, so the height is read from z. They still hold the last pass, at
  // step 50: corner 2 has z 50 in frame 0 and 64 in frame 2, and the blend equals the latter.
  EXPECT_EQ(records.from[2].z, 50);
  EXPECT_EQ(records.to[2].z, 64);
  EXPECT_EQ(records.blended[2].z, 64);
}

TEST_F(PassTest, AnimationColoursEachTriangleByItsNumber) {
  TestModel model = MovingTriangle(1);
  // 300 copies of one triangle take the number past 255, where green starts again from 0.
  model.triangles.assign(300, {0, 1, 2});
  AnimationRecords records = OpenAnimation(ModelBytes(model));
  EmitAnimationPass(StartAnimation(1), kRecorder, records);
  ASSERT_EQ(emitted.colors.size(), 300u);
  EXPECT_EQ(emitted.vertices.size(), 900u);
  EXPECT_EQ(emitted.colors[0], (std::array<float, 3>{0, 0, 0.5859375f}));
  // Red is divided in double and then narrowed, as the pass does on its way to the sink; the cast
  // is needed for an exact comparison.
  EXPECT_EQ(emitted.colors[106],
            (std::array<float, 3>{static_cast<float>(106 / 300.0), 0.4140625f, 0}));
  EXPECT_EQ(emitted.colors[256],
            (std::array<float, 3>{static_cast<float>(256 / 300.0), 0, 0.5859375f}));
}

TEST_F(PassTest, FramePassEmitsItsFrameInRandomColours) {
  TestModel model = MovingTriangle(3);
  model.triangles.assign(100, {0, 1, 2});
  FrameRecords records = OpenFrames(ModelBytes(model));
  // A fixed seed gives the same sequence from the generator on each run, so the statistical checks
  // below do not pass on one run and fail on the next.
  std::mt19937 random(12345);
  EmitFramePass(Frame(0, 5, 100, 2), kRecorder, random, records);
  ASSERT_EQ(emitted.colors.size(), 100u);
  ASSERT_EQ(emitted.vertices.size(), 300u);
  // Frame 2 lies (100, -200, 14) from frame 0.
  EXPECT_EQ(emitted.vertices[0], (std::array<float, 3>{110, 14, 0}));
  // The y bytes of 200 and the translation of -200 cancel, which is why the last coordinate is 0
  // for all three corners.
  EXPECT_EQ(emitted.vertices[1], (std::array<float, 3>{160, 14, 0}));
  EXPECT_EQ(emitted.vertices[2], (std::array<float, 3>{110, 64, 0}));
  std::vector<float> values;
  // The three channels go into one list of 300 values, so a value shared between channels also
  // counts as a repeat below.
  for (const auto& color : emitted.colors) values.insert(values.end(), color.begin(), color.end());
  double sum = 0;
  for (float value : values) {
    EXPECT_GE(value, 0.0f);
    EXPECT_LT(value, 1.0f);
    sum += value;
  }
  // 300 uniform values: the mean lies within about 0.017 of 0.5 (one standard deviation).
  EXPECT_NEAR(sum / values.size(), 0.5, 0.07);
  // Sorting brings equal values next to each other, the only place adjacent_find looks. The mean
  // has to be taken from `values` as a whole, so the order is free to change here.
  std::sort(values.begin(), values.end());
  EXPECT_EQ(std::adjacent_find(values.begin(), values.end()), values.end()) << "repeated colour";

  // The generator goes on: the next compilation of the same frame has new colours.
  const std::vector<std::array<float, 3>> first = emitted.colors;
  // The first colours are copied above before this clears them.
  emitted = {};
  EmitFramePass(Frame(0, 5, 100, 2), kRecorder, random, records);
  EXPECT_NE(emitted.colors, first);
}

// WithParamInterface adds only the parameter; TestWithParam would bring in a second testing::Test
// base beside the one from PassTest.
class TriangleCountTest : public PassTest, public testing::WithParamInterface<int32_t> {};

// No triangle means no record is read at all: the records stay zero although the file
// holds a triangle and its frames.
TEST_P(TriangleCountTest, WithoutTrianglesNothingIsReadOrEmitted) {
  // The count is overwritten in the finished bytes, so the triangle and the frames stay in the
  // file and could be read by a pass that ignored the count.
  Bytes bytes = ModelBytes(MovingTriangle(2));
  StoreInt32(bytes, kTriangleCountAt, GetParam());
  AnimationRecords animation = OpenAnimation(bytes);
  EmitAnimationPass(StartAnimation(2), kRecorder, animation);
  FrameRecords frames = OpenFrames(bytes);
  std::mt19937 random(1);
  EmitFramePass(kFrameStart, kRecorder, random, frames);
  // The recording is not cleared between the two passes, so these checks cover both.
  EXPECT_TRUE(emitted.colors.empty());
  EXPECT_TRUE(emitted.vertices.empty());
  // In the file the scales are 1, the corners' x bytes are 10 or 60 and the second vertex index is
  // 1, so a zero in these fields shows that no record was read.
  EXPECT_EQ(animation.toHeader.scale[0], 0.0f);
  EXPECT_EQ(animation.fromVertex.x, 0);
  EXPECT_EQ(frames.triangle.vertexIndex[1], 0);
  EXPECT_EQ(frames.frameHeader.scale[0], 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Counts, TriangleCountTest, testing::Values(0, -1, INT32_MIN));

// The pass stops at the largest int16_t value. The file holds a single triangle, so only the
// numbers of calls and the last red value are checked, not positions.
TEST_F(PassTest, BothPassesStopAt32767TrianglesOfALargerCount) {
  Bytes bytes = ModelBytes(MovingTriangle(2));
  StoreInt32(bytes, kTriangleCountAt, 40000);
  AnimationRecords animation = OpenAnimation(bytes);
  EmitAnimationPass(StartAnimation(2), kRecorder, animation);
  ASSERT_EQ(emitted.colors.size(), 32767u);
  EXPECT_EQ(emitted.vertices.size(), 3u * 32767);
  // Red still measures the place against the model's own count.
  EXPECT_FLOAT_EQ(emitted.colors.back()[0], 32766 / 40000.0f);

  // Cleared so that the frame pass is counted alone.
  emitted = {};
  FrameRecords frames = OpenFrames(bytes);
  std::mt19937 random(1);
  EmitFramePass(kFrameStart, kRecorder, random, frames);
  EXPECT_EQ(emitted.colors.size(), 32767u);
  EXPECT_EQ(emitted.vertices.size(), 3u * 32767);
}

}  // namespace
