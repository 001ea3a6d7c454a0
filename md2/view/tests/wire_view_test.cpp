/*
 * Tests the wireframe view in the order its data flows: a key changes the state, the state
 * projects a model point, two projected points become an edge in 16-bit window pixels, and a pass
 * does this for the triangles of a model file. A projected point of NaN stands for one that cannot
 * be drawn, and placing an edge with such an end must fail. The pass draws through function
 * pointers, here to recorders that write to one global, which the fixture clears before each test.
 */
#include "md2/view/wire_view.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "md2/tests/md2_test_file.h"
#include "window/key_codes.h"

namespace {

// The last column and row of an 800 by 600 window. Half of each, 399.5 and 299.5, is where the
// model's origin is projected.
constexpr int kMaxX = 799;
constexpr int kMaxY = 599;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

WireState WithState(int16_t frame, int16_t tilt, int16_t turn, int16_t zoom) {
  // Filled by position, in the order frame, tilt, turn, zoom.
  return {frame, tilt, turn, zoom};
}

// ---- Keys ----

struct KeyCase {
  // Becomes the test's name through the generator below, so it must be unique and free of spaces.
  const char* what;
  WireState before;
  uint8_t keyCode;
  int32_t frameCount;
  WireState after;
};

void PrintTo(const KeyCase& c, std::ostream* out) {
  *out << c.what;
}

class ApplyKeyTest : public testing::TestWithParam<KeyCase> {};

TEST_P(ApplyKeyTest, ChangesTheState) {
  const KeyCase& c = GetParam();
  WireState state = c.before;
  // The result is compared field by field, so a key that changed a second value would be noticed.
  ApplyKey(c.keyCode, c.frameCount, state);
  EXPECT_EQ(state.frame, c.after.frame);
  EXPECT_EQ(state.tilt, c.after.tilt);
  EXPECT_EQ(state.turn, c.after.turn);
  EXPECT_EQ(state.zoom, c.after.zoom);
}

// Enter adds 1 to the frame, Space 10 to the zoom, and an arrow key moves an angle by 5. Zoom 2000
// is still allowed; the next step, 2010, is past it and gives 300. Frame 32767 of 40000 steps to
// 32768, which wraps to -32768; that is below the count, so it is not set back to 0. The angles
// wrap as well: 32765 + 5 = 32770, less 65536 gives -32766.
INSTANTIATE_TEST_SUITE_P(
    Keys, ApplyKeyTest,
    testing::Values(
        KeyCase{"EnterStepsTheFrame", WithState(0, 90, 0, 400), key::kEnter, 3,
                WithState(1, 90, 0, 400)},
        KeyCase{"EnterAtTheLastFrameGivesFrame0", WithState(2, 90, 0, 400), key::kEnter, 3,
                WithState(0, 90, 0, 400)},
        KeyCase{"EnterWithoutFramesStaysAt0", WithState(0, 90, 0, 400), key::kEnter, 0,
                WithState(0, 90, 0, 400)},
        KeyCase{"EnterWithNegativeFrameCount", WithState(0, 90, 0, 400), key::kEnter, -5,
                WithState(0, 90, 0, 400)},
        KeyCase{"FrameWrapsPast32767", WithState(32767, 90, 0, 400), key::kEnter, 40000,
                WithState(-32768, 90, 0, 400)},
        KeyCase{"SpaceZooms", WithState(0, 90, 0, 400), key::kSpace, 1, WithState(0, 90, 0, 410)},
        KeyCase{"SpaceReaches2000", WithState(0, 90, 0, 1990), key::kSpace, 1,
                WithState(0, 90, 0, 2000)},
        KeyCase{"SpacePast2000Gives300", WithState(0, 90, 0, 2000), key::kSpace, 1,
                WithState(0, 90, 0, 300)},
        KeyCase{"UpTilts", WithState(0, 90, 0, 400), key::kUp, 1, WithState(0, 95, 0, 400)},
        KeyCase{"CharacterHActsLikeUp", WithState(0, 90, 0, 400), 'H', 1, WithState(0, 95, 0, 400)},
        KeyCase{"DownTilts", WithState(0, 90, 0, 400), key::kDown, 1, WithState(0, 85, 0, 400)},
        KeyCase{"CharacterPActsLikeDown", WithState(0, 90, 0, 400), 'P', 1,
                WithState(0, 85, 0, 400)},
        KeyCase{"LeftTurns", WithState(0, 90, 0, 400), key::kLeft, 1, WithState(0, 90, -5, 400)},
        KeyCase{"CharacterKActsLikeLeft", WithState(0, 90, 0, 400), 'K', 1,
                WithState(0, 90, -5, 400)},
        KeyCase{"RightTurns", WithState(0, 90, 0, 400), key::kRight, 1, WithState(0, 90, 5, 400)},
        KeyCase{"CharacterMActsLikeRight", WithState(0, 90, 0, 400), 'M', 1,
                WithState(0, 90, 5, 400)},
        KeyCase{"TiltWrapsUp", WithState(0, 32763, 0, 400), key::kUp, 1,
                WithState(0, -32768, 0, 400)},
        KeyCase{"TiltWrapsDown", WithState(0, -32768, 0, 400), key::kDown, 1,
                WithState(0, 32763, 0, 400)},
        KeyCase{"TurnWrapsRight", WithState(0, 90, 32765, 400), key::kRight, 1,
                WithState(0, 90, -32766, 400)},
        KeyCase{"TurnWrapsLeft", WithState(0, 90, -32766, 400), key::kLeft, 1,
                WithState(0, 90, 32765, 400)},
        KeyCase{"EscChangesNothing", WithState(1, 2, 3, 400), key::kEsc, 5,
                WithState(1, 2, 3, 400)},
        KeyCase{"CloseBoxChangesNothing", WithState(1, 2, 3, 400), key::kCloseBox, 5,
                WithState(1, 2, 3, 400)},
        KeyCase{"OtherKeyChangesNothing", WithState(1, 2, 3, 400), 'a', 5,
                WithState(1, 2, 3, 400)}),
    [](const auto& info) { return std::string(info.param.what); });

// From 400, 160 presses of 10 reach exactly 2000. The restart is at 300, below the starting zoom,
// so later rounds are longer than the first.
TEST(ApplyKeyTest, SpaceFromTheStartRunsUpTo2000ThenStartsAt300) {
  WireState state = kStartState;
  for (int press = 0; press < 160; ++press) ApplyKey(key::kSpace, 1, state);
  EXPECT_EQ(state.zoom, 2000);
  ApplyKey(key::kSpace, 1, state);
  EXPECT_EQ(state.zoom, 300);
  ApplyKey(key::kSpace, 1, state);
  EXPECT_EQ(state.zoom, 310);
}

// ---- Projection ----

// The window pixel a single point lands on, through the same rounding as an edge.
std::array<int, 2> PixelOf(const ModelPoint& point, const WireState& state) {
  // The point is used as both ends of an edge. An edge of no length is still placed, and its first
  // end is the rounded pixel.
  const ScreenPoint projected = ProjectPoint(point, state, kMaxX, kMaxY);
  WireEdge edge{};
  EXPECT_TRUE(PlaceEdge(projected, projected, kMaxY, edge));
  return {edge.x1, edge.y1};
}

TEST(ProjectPointTest, StartViewPixelExamples) {
  // sx 399.5 and sy 299.5 both round to even: 400, and 599 - 300.
  EXPECT_EQ(PixelOf({0, 0, 0}, kStartState), (std::array<int, 2>{400, 299}));
  // z points up the screen at 2 pixels a unit.
  EXPECT_EQ(PixelOf({0, 0, 10}, kStartState), (std::array<int, 2>{400, 279}));
  // sx 400.5 rounds to the even 400.
  EXPECT_EQ(PixelOf({0.5, 0, 0}, kStartState), (std::array<int, 2>{400, 299}));
}

struct ProjectCase {
  const char* what;
  ModelPoint point;
  WireState state;
  // Unrounded projection, with y not yet turned into a window row.
  double x;
  double y;
};

void PrintTo(const ProjectCase& c, std::ostream* out) {
  *out << c.what;
}

class ProjectPointTest : public testing::TestWithParam<ProjectCase> {};

TEST_P(ProjectPointTest, TiltsTurnsAndProjects) {
  const ProjectCase& c = GetParam();
  const ScreenPoint projected = ProjectPoint(c.point, c.state, kMaxX, kMaxY);
  EXPECT_NEAR(projected.x, c.x, 1e-9);
  EXPECT_NEAR(projected.y, c.y, 1e-9);
}

// The scale is the zoom divided by 200 less the depth. With depth 100 and zoom 800 it is 8, so x
// 10 lands 80 from 399.5 and y 20 lands 160 from 299.5. In the case with both angles at 90, model
// y 20 swings to -20 across the screen and model x 10 becomes the depth: -20 * 400 / 190 is the
// -8000 / 190 expected.
INSTANTIATE_TEST_SUITE_P(
    Views, ProjectPointTest,
    testing::Values(
        // Untilted, model y points up the screen.
        ProjectCase{"Untilted", {0, 10, 0}, WithState(0, 0, 0, 400), 399.5, 279.5},
        // Nearer points grow: depth 100 doubles the scale.
        ProjectCase{"NearerIsLarger", {10, 20, 100}, WithState(0, 0, 0, 800), 479.5, 139.5},
        // At tilt 90, model y is depth: y 50 lies 150 from the centre of projection.
        ProjectCase{"DepthAtStart", {10, 50, 0}, kStartState, 399.5 + 4000.0 / 150, 299.5},
        // Turning 90 degrees swings depth (z1) onto the screen's x axis.
        ProjectCase{"Turned", {0, 0, 50}, WithState(0, 0, 90, 400), 299.5, 299.5},
        ProjectCase{"TiltedAndTurned",
                    {10, 20, 30},
                    WithState(0, 90, 90, 400),
                    399.5 - 8000.0 / 190,
                    299.5 + 12000.0 / 190},
        ProjectCase{"Upside down", {0, 10, 0}, WithState(0, 180, 0, 400), 399.5, 319.5}),
    [](const auto& info) {
      std::string name = info.param.what;
      // Test names may not contain spaces, so one is removed here while the printed case keeps it.
      std::erase(name, ' ');
      return name;
    });

struct HiddenCase {
  const char* what;
  ModelPoint point;
};

void PrintTo(const HiddenCase& c, std::ostream* out) {
  *out << c.what;
}

class HiddenPointTest : public testing::TestWithParam<HiddenCase> {};

TEST_P(HiddenPointTest, IsNotDrawn) {
  // In the start view model y is the depth, with the centre of projection at 200. A point there
  // would divide by zero, and one behind it would get a negative scale and appear mirrored.
  const ScreenPoint hidden = ProjectPoint(GetParam().point, kStartState, kMaxX, kMaxY);
  // Both coordinates must be NaN, even where only one of the inputs was infinite.
  EXPECT_TRUE(std::isnan(hidden.x) && std::isnan(hidden.y));
  const ScreenPoint origin = ProjectPoint({0, 0, 0}, kStartState, kMaxX, kMaxY);
  WireEdge edge{};
  // The hidden point is tried as either end, since one bad end is enough to drop the edge.
  EXPECT_FALSE(PlaceEdge(origin, hidden, kMaxY, edge));
  EXPECT_FALSE(PlaceEdge(hidden, origin, kMaxY, edge));
}

INSTANTIATE_TEST_SUITE_P(Points, HiddenPointTest,
                         testing::Values(HiddenCase{"AtTheCentreOfProjection", {0, 200, 0}},
                                         HiddenCase{"BehindIt", {0, 250, 0}},
                                         HiddenCase{"NaN", {kNaN, 0, 0}},
                                         HiddenCase{"InfiniteDepth", {0, kInfinity, 0}},
                                         HiddenCase{"InfiniteAcross", {kInfinity, 0, 0}}),
                         [](const auto& info) { return std::string(info.param.what); });

// The remaining depth of 0.1 gives a scale of 400 / 0.1 = 4000. The point lands far outside the
// window but is finite, and cutting it to range is left to PlaceEdge.
TEST(ProjectPointTest, PointJustInFrontOfTheCentreIsDrawn) {
  const ScreenPoint near = ProjectPoint({1, 199.9, 1}, kStartState, kMaxX, kMaxY);
  EXPECT_TRUE(std::isfinite(near.x) && std::isfinite(near.y));
}

// ---- Edges ----

// A ScreenPoint that lands on window pixel (x, y).
ScreenPoint AtPixel(double x, double y) {
  // Undoes the flip from projected y to window row, so that the edge tests can be written in
  // window pixels.
  return {x, kMaxY - y};
}

// The corners of the 16-bit range, -32768 and 32767, belong to it and must come through uncut,
// along both diagonals.
TEST(PlaceEdgeTest, EdgesInRangeKeepTheirRoundedEnds) {
  // The last edge shows that rounding, half to even, applies to the projected y (up)
  // before it is turned into a window row: 599 - 41.5 = 557.5 rounds to 558, row 41.
  const std::array<std::array<double, 4>, 4> edges = {{{400, 299, 440, 259},
                                                       {-32768, -32768, 32767, 32767},
                                                       {32767, -32768, -32768, 32767},
                                                       {10.4, 20.6, 30.5, 41.5}}};
  const std::array<std::array<int, 4>, 4> pixels = {{{400, 299, 440, 259},
                                                     {-32768, -32768, 32767, 32767},
                                                     {32767, -32768, -32768, 32767},
                                                     {10, 21, 30, 41}}};
  for (size_t i = 0; i < edges.size(); ++i) {
    const auto& e = edges[i];
    WireEdge edge{};
    ASSERT_TRUE(PlaceEdge(AtPixel(e[0], e[1]), AtPixel(e[2], e[3]), kMaxY, edge)) << i;
    EXPECT_EQ((std::array<int, 4>{edge.x1, edge.y1, edge.x2, edge.y2}), pixels[i]) << i;
  }
}

// Distance of (x, y) from the line through (x1, y1) and (x2, y2).
double DistanceFromLine(double x, double y, double x1, double y1, double x2, double y2) {
  // The cross product is twice the area of the triangle formed by the three points; divided by the
  // length of the base it gives the height. The two points of the line must differ, or the length
  // is zero.
  return std::abs((x2 - x1) * (y - y1) - (y2 - y1) * (x - x1)) / std::hypot(x2 - x1, y2 - y1);
}

struct ClipCase {
  const char* what;
  // In the order x1, y1, x2, y2.
  std::array<double, 4> ends;  // pixel coordinates before clipping
};

void PrintTo(const ClipCase& c, std::ostream* out) {
  *out << c.what;
}

class ClipEdgeTest : public testing::TestWithParam<ClipCase> {};

TEST_P(ClipEdgeTest, CutsAlongTheEdgeItself) {
  const auto& e = GetParam().ends;
  WireEdge edge{};
  ASSERT_TRUE(PlaceEdge(AtPixel(e[0], e[1]), AtPixel(e[2], e[3]), kMaxY, edge));
  const std::array<int, 4> placed = {edge.x1, edge.y1, edge.x2, edge.y2};
  // Steps by two, so `end` is the index of an end's x and `end + 1` that of its y.
  for (int end = 0; end < 4; end += 2) {
    const bool inRange = std::abs(e[end]) <= 32767 && std::abs(e[end + 1]) <= 32767;
    if (inRange) {
      // An end in range is not moved.
      EXPECT_EQ(placed[end], e[end]) << end;
      EXPECT_EQ(placed[end + 1], e[end + 1]) << end;
    } else {
      // A cut end lies on the border of the range.
      const auto onBorder = [](int value) { return value == -32768 || value == 32767; };
      // One coordinate on the border is enough, since the edge leaves the range through one side
      // and the other coordinate can lie anywhere in between.
      EXPECT_TRUE(onBorder(placed[end]) || onBorder(placed[end + 1])) << end;
    }
  }
  // Both ends stay on the original line, up to rounding to whole pixels.
  EXPECT_LE(DistanceFromLine(edge.x1, edge.y1, e[0], e[1], e[2], e[3]), 0.75);
  EXPECT_LE(DistanceFromLine(edge.x2, edge.y2, e[0], e[1], e[2], e[3]), 0.75);
}

// The first edge leaves the range at x 32767, where its y is about 16450, although its far end is
// outside in y too. With both ends outside, the part across the middle must still be kept. The far
// ends near 1e15 check that the cut stays accurate at great lengths.
INSTANTIATE_TEST_SUITE_P(Edges, ClipEdgeTest,
                         testing::Values(ClipCase{"OneEndPastX", {100, 100, 100000, 50100}},
                                         ClipCase{"OneEndPastY", {-300, 500, -9000, -80000}},
                                         ClipCase{"FirstEndOutside", {-1e6, 20, 10, 30}},
                                         ClipCase{"BothEndsOutside", {-100000, 0, 100000, 10}},
                                         ClipCase{"FarBeyondTheRange", {0, 0, 1e15, 3e14}},
                                         ClipCase{"Diagonal", {0, 0, 1e9, -1e9}}),
                         [](const auto& info) { return std::string(info.param.what); });

// Both ends lie beyond the same side, so nothing can be kept. The first edge crosses the whole
// range of y but never comes below x 40000.
TEST(PlaceEdgeTest, EdgeWhollyOutsideTheRangeIsNotDrawn) {
  WireEdge edge{};
  EXPECT_FALSE(PlaceEdge(AtPixel(40000, 40000), AtPixel(50000, -50000), kMaxY, edge));
  EXPECT_FALSE(PlaceEdge(AtPixel(-40000, 0), AtPixel(-40000, 10), kMaxY, edge));
}

// ---- Drawing pass ----

struct Drawn {
  // Counts the colour calls; the pass makes one for each triangle it draws.
  int colours = 0;
  uint32_t lastColour = 0;
  // Each line as x1, y1, x2, y2, in the order drawn.
  std::vector<std::array<int, 4>> lines;
};
// Global because WireCanvas takes plain functions, which cannot carry an object of their own.
Drawn drawn;

void RecordColour(uint32_t colour) {
  ++drawn.colours;
  drawn.lastColour = colour;
}

void RecordLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  drawn.lines.push_back({x1, y1, x2, y2});
}

// An arbitrary value: the tests only need the pass to hand on the canvas's colour unchanged.
constexpr uint32_t kLightRed = 0xABCD;
constexpr WireCanvas kCanvas = {kMaxX, kMaxY, kLightRed, RecordColour, RecordLine};

// One triangle whose corners decode to (0, 0, 0), (20, 0, 0) and (0, 0, 20) in frame 0;
// frame 1 moves it 10 units along x.
TestModel OneTriangle() {
  // Packed bytes are unsigned, so the corners are stored 100 too high in x and z and the
  // translation of -100 brings them back. Frame 1 uses -90 in x, which moves the triangle by 10.
  return {{{0, 1, 2}},
          {{{1, 1, 1}, {-100, 0, -100}, {{100, 0, 100, 0}, {120, 0, 100, 0}, {100, 0, 120, 0}}},
           {{1, 1, 1}, {-90, 0, -100}, {{100, 0, 100, 0}, {120, 0, 100, 0}, {100, 0, 120, 0}}}}};
}

class DrawWirePassTest : public ModelFileTest {
 protected:
  void SetUp() override {
    // The base fixture prepares the model file and has to run as well, since this override
    // replaces it.
    ModelFileTest::SetUp();
    drawn = {};
  }

  WireRecords Open(const Bytes& bytes) {
    // Zero apart from the header, so a test can see whether the pass read anything else.
    WireRecords records = {};
    records.header = OpenBytes(bytes);
    return records;
  }
};

// At 2 pixels a unit, 20 units are 40 pixels, which puts the corners at (400, 299), (440, 299) and
// (400, 259). The edges come in the order first to second, first to third, second to third.
TEST_F(DrawWirePassTest, DrawsTheThreeEdgesOfEachTriangleInLightRed) {
  WireRecords records = Open(ModelBytes(OneTriangle()));
  DrawWirePass(kStartState, kCanvas, records);
  EXPECT_EQ(drawn.colours, 1);
  EXPECT_EQ(drawn.lastColour, kLightRed);
  const std::vector<std::array<int, 4>> expected = {
      {400, 299, 440, 299}, {400, 299, 400, 259}, {440, 299, 400, 259}};
  EXPECT_EQ(drawn.lines, expected);
}

TEST_F(DrawWirePassTest, DrawsTheCurrentFrame) {
  WireRecords records = Open(ModelBytes(OneTriangle()));
  DrawWirePass(WithState(1, 90, 0, 400), kCanvas, records);
  ASSERT_EQ(drawn.lines.size(), 3u);
  // Frame 1 lies 10 units along x, so the first edge is 20 pixels to the right of where frame 0
  // has it.
  EXPECT_EQ(drawn.lines[0], (std::array<int, 4>{420, 299, 460, 299}));
}

TEST_F(DrawWirePassTest, SkipsTheEdgesOfACornerBehindTheCentreOfProjection) {
  TestModel model = OneTriangle();
  model.frames[0].vertices[2] = {100, 220, 100, 0};  // y 220: behind the centre at 200
  WireRecords records = Open(ModelBytes(model));
  DrawWirePass(kStartState, kCanvas, records);
  // Two of the three edges end in the hidden corner and are dropped; the one between the other two
  // corners is still drawn.
  const std::vector<std::array<int, 4>> expected = {{400, 299, 440, 299}};
  EXPECT_EQ(drawn.lines, expected);
}

TEST_F(DrawWirePassTest, FrameOfInfiniteValuesDrawsNothing) {
  TestModel model = OneTriangle();
  // Added to any finite x, this makes all three corners infinite, so none of them can be
  // projected.
  model.frames[0].translate = {std::numeric_limits<float>::infinity(), 0, 0};
  WireRecords records = Open(ModelBytes(model));
  DrawWirePass(kStartState, kCanvas, records);
  // The colour is set before the edges are placed, so it is recorded even when no line follows.
  EXPECT_EQ(drawn.colours, 1);
  EXPECT_TRUE(drawn.lines.empty());
}

// Adds the parameter to the fixture without a second testing::Test base, which TestWithParam would
// bring.
class TriangleCountTest : public DrawWirePassTest, public testing::WithParamInterface<int32_t> {};

// No triangle means no record is read at all: the records stay zero although the file
// holds a triangle and its frames.
TEST_P(TriangleCountTest, WithoutTrianglesNothingIsReadOrDrawn) {
  // Only the count in the finished bytes is changed; the triangle stays in the file for a pass
  // that would read it regardless.
  Bytes bytes = ModelBytes(OneTriangle());
  StoreInt32(bytes, kTriangleCountAt, GetParam());
  WireRecords records = Open(bytes);
  DrawWirePass(kStartState, kCanvas, records);
  EXPECT_EQ(drawn.colours, 0);
  EXPECT_TRUE(drawn.lines.empty());
  // The file holds 1 for this index and for the scale, and 100 or 120 for a corner's x, so the
  // zeros here and below mean that nothing was read.
  EXPECT_EQ(records.triangle.vertexIndex[1], 0);
  EXPECT_EQ(records.frameHeader.scale[0], 0.0f);
  EXPECT_EQ(records.vertex.x, 0);
}

INSTANTIATE_TEST_SUITE_P(Counts, TriangleCountTest, testing::Values(0, -1, INT32_MIN));

// One colour call and three lines for each triangle, up to the largest int16_t value, although the
// header claims 40000.
TEST_F(DrawWirePassTest, DrawsAtMost32767Triangles) {
  Bytes bytes = ModelBytes(OneTriangle());
  StoreInt32(bytes, kTriangleCountAt, 40000);
  WireRecords records = Open(bytes);
  DrawWirePass(kStartState, kCanvas, records);
  EXPECT_EQ(drawn.colours, 32767);
  EXPECT_EQ(drawn.lines.size(), 3u * 32767);
}

}  // namespace
