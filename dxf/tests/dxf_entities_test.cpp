// What real drawings hold beyond lines: blocks placed every way, curves,
// hatches, aligned texts, entities in their own axes, hidden layers, and the
// choice of extents or bounds for the one scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "dxf/dxf_internal.h"
#include "dxf/tests/dxf_test_file.h"

namespace {

// A block of one line from its base point (5, 5), 20 units to the right.
const std::string kBlockB =
    Entity("BLOCK", {{2, "B"}, {8, "0"}, {10, "5"}, {20, "5"}, {70, "0"}}) +
    Entity("LINE", {{8, "0"}, {10, "5"}, {20, "5"}, {11, "25"}, {21, "5"}}) + Entity("ENDBLK", {});

// The block section holds blocks B, C and A for every case, and only the reference differs. Block
// B's line starts at its base point, so the line must start exactly where the reference stands.
// Drawing y is flipped to window y as 599 - y, so y = 100 becomes 499.
TEST_F(DxfDrawing, InsertsPlaceTheirBlockMovedScaledTurnedAndRepeated) {
  // Block C places B at (10, 0) with factor 2, so a reference to C at (100, 100) starts B's line
  // at x = 110 and stretches its 20 units to 40, ending at 150.
  const std::string nested =
      Entity("BLOCK", {{2, "C"}, {10, "0"}, {20, "0"}}) +
      Entity("INSERT", {{2, "B"}, {10, "10"}, {20, "0"}, {41, "2"}, {42, "2"}}) +
      Entity("ENDBLK", {});
  // A block that places itself: the second time round is a cycle, not drawn.
  const std::string cycle = Entity("BLOCK", {{2, "A"}, {10, "0"}, {20, "0"}}) +
                            Entity("LINE", {{10, "0"}, {20, "0"}, {11, "10"}, {21, "0"}}) +
                            Entity("INSERT", {{2, "A"}, {10, "0"}, {20, "10"}}) +
                            Entity("ENDBLK", {});
  // A reference and the exact calls it must lead to, in order. An empty list means that nothing at
  // all may be drawn.
  struct Case {
    const char* name;
    std::string insert;
    Calls calls;
  };
  // Factor 2 on x makes the 20 units 40, while factor 3 on y changes nothing on a line level with
  // the base point. A turn of 90 degrees sends the line up to y = 120, window 479. Factor -1 sends
  // it left to 80. The array steps 50 along x first, then 30 up in y, to window 469. The lower
  // case b must still find block B.
  const Case cases[] = {
      {"at its base point",
       Entity("INSERT", {{2, "B"}, {10, "100"}, {20, "100"}}),
       {"DrawLine 100 499 120 499"}},
      {"scaled",
       Entity("INSERT", {{2, "B"}, {10, "100"}, {20, "100"}, {41, "2"}, {42, "3"}}),
       {"DrawLine 100 499 140 499"}},
      {"turned",
       Entity("INSERT", {{2, "b"}, {10, "100"}, {20, "100"}, {50, "90"}}),
       {"DrawLine 100 499 100 479"}},
      {"mirrored",
       Entity("INSERT", {{2, "B"}, {10, "100"}, {20, "100"}, {41, "-1"}}),
       {"DrawLine 100 499 80 499"}},
      {"an array of two by two",
       Entity("INSERT",
              {{2, "B"}, {10, "100"}, {20, "100"}, {70, "2"}, {71, "2"}, {44, "50"}, {45, "30"}}),
       {"DrawLine 100 499 120 499", "DrawLine 150 499 170 499", "DrawLine 100 469 120 469",
        "DrawLine 150 469 170 469"}},
      {"nested",
       Entity("INSERT", {{2, "C"}, {10, "100"}, {20, "100"}}),
       {"DrawLine 110 499 150 499"}},
      {"a cycle",
       Entity("INSERT", {{2, "A"}, {10, "100"}, {20, "100"}}),
       {"DrawLine 100 499 110 499"}},
      {"no such block", Entity("INSERT", {{2, "NONE"}, {10, "100"}, {20, "100"}}), {}},
  };
  for (const Case& c : cases) {
    // Google Test calls SetUp once before the test body, so a test that draws several times calls
    // it again itself before a further drawing.
    SetUp();
    EXPECT_EQ(Draw(Framed(c.insert, kBlockB + nested + cycle)), c.calls) << c.name;
  }
}

// The point is the only entity outside the block section. Block B's line must not appear, because
// no reference places it.
TEST_F(DxfDrawing, BlockEntitiesAreNotDrawnWhereTheyStand) {
  EXPECT_EQ(Draw(Framed(Entity("POINT", {{10, "1"}, {20, "1"}}), kBlockB)),
            Calls{"PlotPixel 1 598 15"});
}

// Blocks L0 to L19, each a point and a reference to the next one block.
std::string BlockChain(int length) {
  std::string blocks;
  for (int i = 0; i < length; ++i) {
    const std::string name = "L" + std::to_string(i);
    // A point at the block's own origin followed by a step of 1 along x puts the point of block Ln
    // at n units from the first reference, so a point's x tells how deep it was nested. The last
    // block refers to a name that the chain does not define, L20 for a length of 20.
    blocks += Entity("BLOCK", {{2, name}, {10, "0"}, {20, "0"}}) +
              Entity("POINT", {{10, "0"}, {20, "0"}}) +
              Entity("INSERT", {{2, "L" + std::to_string(i + 1)}, {10, "1"}, {20, "0"}}) +
              Entity("ENDBLK", {});
  }
  return blocks;
}

// The reference in the drawing itself opens L0, the first level, and sixteen levels reach L15. Its
// point lies at 100 + 15 = 115, and L16 to L19 draw nothing.
TEST_F(DxfDrawing, ReferencesNestDeeperThan16ArePassedOver) {
  const Calls calls =
      Draw(Framed(Entity("INSERT", {{2, "L0"}, {10, "100"}, {20, "100"}}), BlockChain(20)));
  // The check has to stop the test here on failure, since front and back are undefined on an empty
  // vector.
  ASSERT_EQ(calls.size(), 16u);
  EXPECT_EQ(calls.front(), "PlotPixel 100 499 15");
  EXPECT_EQ(calls.back(), "PlotPixel 115 499 15");
}

// The array asks for 65535 * 65535 = 4294836225 copies. Ten are drawn and 4294836215 must be
// reported, a number too large for a signed 32-bit integer, so the count has to be kept in a wider
// type.
TEST_F(DxfDrawing, PlacedEntitiesBeyondTheLimitAreCountedAndSaid) {
  // The limit is a global that outlives this test. It is saved here and put back before the first
  // expectation, so later tests find the usual value even when this one fails.
  const int64_t limit = dxfPlacedLimit;
  dxfPlacedLimit = 10;
  const std::string block = Entity("BLOCK", {{2, "P"}, {10, "0"}, {20, "0"}}) +
                            Entity("POINT", {{10, "0"}, {20, "0"}}) + Entity("ENDBLK", {});
  // The notice goes to standard output, so the capture has to be running before the drawing is
  // read, and it must be ended once to get the text back.
  testing::internal::CaptureStdout();
  const Calls calls = Draw(Framed(
      Entity("INSERT", {{2, "P"}, {10, "0"}, {20, "0"}, {70, "65535"}, {71, "65535"}}), block));
  const std::string said = testing::internal::GetCapturedStdout();
  dxfPlacedLimit = limit;
  EXPECT_EQ(calls.size(), 10u);
  EXPECT_NE(said.find("4294836215 left out"), std::string::npos) << said;
}

// The end points of the lines drawn.
struct Segment {
  // Window coordinates, so y grows downwards. They are doubles because the checks below work with
  // middles and distances.
  double x1, y1, x2, y2;
};
std::vector<Segment> Segments(const Calls& calls) {
  std::vector<Segment> segments;
  for (const std::string& call : calls) {
    Segment s;
    // A call counts as a line only when the word and all four numbers match. Other calls, such as
    // those for fills, give fewer matches and are skipped, and s is not read then. The order of
    // the lines is kept, which lets tests skip the first few by index.
    if (std::sscanf(call.c_str(), "DrawLine %lf %lf %lf %lf", &s.x1, &s.y1, &s.x2, &s.y2) == 4)
      segments.push_back(s);
  }
  return segments;
}

// The greatest distance of the drawn lines' ends and middles from a curve,
// given as the distance of a window point from it.
template <class Distance>
double FarthestFrom(const std::vector<Segment>& segments, Distance distance) {
  // Without any segments the result is 0, which would pass as a perfect fit. The tests therefore
  // check the number of segments before they use this.
  double farthest = 0;
  for (const Segment& s : segments) {
    farthest = std::fmax(farthest, distance(s.x1, s.y1));
    // Points on the curve are not enough, because a chord strays most from a circle at its middle.
    // On a circle of radius 100, a chord over an eighth of a turn has both ends exact but its
    // middle about 7.6 off.
    farthest = std::fmax(farthest, distance((s.x1 + s.x2) / 2, (s.y1 + s.y2) / 2));
  }
  return farthest;
}

TEST_F(DxfDrawing, CurvesAreDrawnWithinAPixelOfThemselves) {
  // An ellipse about (400, 300) of half axes 300 and 150, turned by 30
  // degrees; window y is 599 - y.
  const double turn = 30 * 3.14159265358979323846 / 180;
  // The long half axis is given as a vector from the centre, here about (259.8, 150), and group 40
  // is the ratio of the short axis to the long one: 0.5 * 300 = 150.
  const std::string ellipse = Entity("ELLIPSE", {{10, "400"},
                                                 {20, "300"},
                                                 {11, std::to_string(300 * std::cos(turn))},
                                                 {21, std::to_string(300 * std::sin(turn))},
                                                 {40, "0.5"}});
  const std::vector<Segment> drawn = Segments(Draw(Framed(ellipse)));
  EXPECT_GT(drawn.size(), 40u);
  EXPECT_LT(FarthestFrom(drawn,
                         [&](double x, double y) {
                           // Back into the ellipse's axes; the distance to it along the
                           // radius is near enough to the true one for these axes.
                           const double dx = x - 400, dy = 599 - y - 300;
                           // This turns the offset from the centre back by 30 degrees, so that u
                           // runs along the long axis and v along the short one.
                           const double u = dx * std::cos(turn) + dy * std::sin(turn);
                           const double v = -dx * std::sin(turn) + dy * std::cos(turn);
                           // k is 1 on the ellipse, less inside and more outside. The point u =
                           // 330, v = 0 has k = 1.1 and gets the distance 330 * (1 - 1 / 1.1) =
                           // 30, which is how far it lies beyond the half axis of 300.
                           const double k =
                               std::sqrt(u * u / (300.0 * 300) + v * v / (150.0 * 150));
                           return std::hypot(u, v) * std::fabs(1 - 1 / k);
                         }),
            1.2);
  // Bulges both ways: half circles of radius 100 about (200, 300), below
  // the chord counter-clockwise and above it clockwise.
  for (const char* bulge : {"1", "-1"}) {
    // Each bulge is drawn from a new start, so the pieces of the ellipse or of the other half
    // circle do not mix with these.
    SetUp();
    // A bulge is the tangent of a quarter of the arc's angle: for a half circle that is tan(45
    // degrees) = 1, and the sign gives the direction. It belongs to the vertex it follows, here
    // the first one, and bends the stretch from there to the next vertex.
    const std::vector<Segment> arc = Segments(Draw(Framed(
        Entity("LWPOLYLINE",
               {{90, "2"}, {10, "100"}, {20, "300"}, {42, bulge}, {10, "300"}, {20, "300"}}))));
    EXPECT_GE(arc.size(), 12u) << bulge;
    EXPECT_LT(
        FarthestFrom(
            arc, [](double x, double y) { return std::fabs(std::hypot(x - 200, 299 - y) - 100); }),
        1.2)
        << bulge;
    // The distance check alone would accept either half of the circle. The sum of the two y values
    // is compared with twice the chord's window y, 599 - 300 = 299, so a piece whose middle lies
    // lower in the window belongs to the half below the chord.
    for (const Segment& s : arc) EXPECT_EQ(s.y1 + s.y2 > 2 * 299, bulge[0] == '1') << bulge;
  }
}

// A spline needs as many knots as control points plus degree plus one. The first one has 3 + 1 + 1
// = 5 knots in rising order, so they can be used as they stand, and degree 1 gives exactly two
// straight lines.
TEST_F(DxfDrawing, SplinesOfEveryKind) {
  // Degree 1: the control points joined.
  EXPECT_EQ(Draw(Framed(Entity("SPLINE", {{71, "1"},
                                          {72, "5"},
                                          {73, "3"},
                                          {40, "0"},
                                          {40, "0"},
                                          {40, "0.5"},
                                          {40, "1"},
                                          {40, "1"},
                                          {10, "100"},
                                          {20, "100"},
                                          {10, "200"},
                                          {20, "200"},
                                          {10, "300"},
                                          {20, "100"}}))),
            (Calls{"DrawLine 100 499 200 399", "DrawLine 200 399 300 499"}));
  // Degree 3 with knots out of order: a clamped uniform vector instead, so
  // the curve runs from the first control point to the last.
  SetUp();
  // Four control points of degree 3 need 8 knots and 8 are given, so the number is right and only
  // their order is wrong. A reader that checked the count alone would take them.
  const std::vector<Segment> clamped = Segments(Draw(Framed(Entity("SPLINE", {{71, "3"},
                                                                              {40, "1"},
                                                                              {40, "0"},
                                                                              {40, "5"},
                                                                              {40, "0"},
                                                                              {40, "1"},
                                                                              {40, "1"},
                                                                              {40, "0"},
                                                                              {40, "1"},
                                                                              {10, "100"},
                                                                              {20, "100"},
                                                                              {10, "200"},
                                                                              {20, "300"},
                                                                              {10, "300"},
                                                                              {20, "300"},
                                                                              {10, "400"},
                                                                              {20, "100"}}))));
  // More than ten pieces show that a curve was drawn and not the three lines joining the four
  // control points. The test stops here otherwise, before front and back are read.
  ASSERT_GT(clamped.size(), 10u);
  EXPECT_EQ(clamped.front().x1, 100);
  EXPECT_EQ(clamped.front().y1, 499);
  EXPECT_EQ(clamped.back().x2, 400);
  EXPECT_EQ(clamped.back().y2, 499);
  // Fit points only: a cubic through each of them.
  SetUp();
  // These are the same five points as groups 11 and 21 of the spline below, and the two lists have
  // to be changed together.
  const double fit[5][2] = {{100, 100}, {200, 250}, {300, 150}, {450, 300}, {600, 120}};
  std::string groups;
  const std::vector<Segment> through = Segments(Draw(Framed(Entity("SPLINE", {{71, "3"},
                                                                              {74, "5"},
                                                                              {11, "100"},
                                                                              {21, "100"},
                                                                              {11, "200"},
                                                                              {21, "250"},
                                                                              {11, "300"},
                                                                              {21, "150"},
                                                                              {11, "450"},
                                                                              {21, "300"},
                                                                              {11, "600"},
                                                                              {21, "120"}}))));
  for (const auto& point : fit) {
    // The large start value makes the check fail by itself when no piece was drawn, so no separate
    // check of the count is needed.
    double nearest = 1e9;
    for (const Segment& s : through) {
      // The distance from the fit point to the piece.
      const double px = point[0], py = 599 - point[1];
      const double dx = s.x2 - s.x1, dy = s.y2 - s.y1;
      const double length = dx * dx + dy * dy;
      // t is the place on the piece nearest to the fit point, held between 0 and 1 so that it does
      // not run past an end. For a piece from (0, 0) to (10, 0) and the point (13, 4), t is 1.3,
      // cut to 1, and the distance is 5. A piece without length uses its start, which avoids a
      // division by zero.
      const double t =
          length > 0 ? std::fmax(0, std::fmin(1, ((px - s.x1) * dx + (py - s.y1) * dy) / length))
                     : 0;
      nearest = std::fmin(nearest, std::hypot(s.x1 + t * dx - px, s.y1 + t * dy - py));
    }
    EXPECT_LE(nearest, 1.5) << point[0];
  }
  // Degrees that make no curve: the control points joined.
  for (const char* degree : {"0", "30"}) {
    SetUp();
    // Two control points joined make a single line, so one segment is expected for the degree
    // below the usable range as well as for the one above it.
    EXPECT_EQ(Segments(Draw(Framed(Entity(
                           "SPLINE",
                           {{71, degree}, {10, "100"}, {20, "100"}, {10, "200"}, {20, "200"}}))))
                  .size(),
              1u)
        << degree;
  }
}

// Past the picture's budget for curve pieces, a spline is a piece a knot
// span and an ellipse a piece an eighth of a turn, and the console says how
// many curves were drawn so.
TEST_F(DxfDrawing, CurvesPastThePicturesBudgetAreDrawnCoarselyAndSaid) {
  // No knots are given. Four control points of degree 3 leave 4 - 3 = 1 knot span, so the coarse
  // form of this spline is one line.
  const std::string spline = Entity("SPLINE", {{71, "3"},
                                               {10, "100"},
                                               {20, "100"},
                                               {10, "200"},
                                               {20, "300"},
                                               {10, "300"},
                                               {20, "300"},
                                               {10, "400"},
                                               {20, "100"}});
  // The end parameter 7 is more than a whole turn, about 6.283. Going on to 7 in steps of an
  // eighth of a turn would take 9 pieces; the 8 expected below show that the sweep is cut to one
  // turn.
  const std::string ellipse =
      Entity("ELLIPSE",
             {{10, "400"}, {20, "300"}, {11, "200"}, {21, "0"}, {40, "0.5"}, {41, "0"}, {42, "7"}});
  // The same two curves are first drawn under the usual budget, so the small count further down
  // can only come from the lowered limit.
  EXPECT_GT(Segments(Draw(Framed(spline + ellipse))).size(), 40u);
  SetUp();
  const double limit = dxfCurveWorkLimit;
  // A budget this small is too little for either curve, so both turn coarse and the notice has to
  // count 2.
  dxfCurveWorkLimit = 1;
  testing::internal::CaptureStdout();
  const std::vector<Segment> coarse = Segments(Draw(Framed(spline + ellipse)));
  const std::string said = testing::internal::GetCapturedStdout();
  dxfCurveWorkLimit = limit;
  // One knot span, and a whole turn.
  EXPECT_EQ(coarse.size(), 1u + 8u);
  EXPECT_NE(said.find("2 of them are drawn coarsely"), std::string::npos) << said;
}

TEST_F(DxfDrawing, MeshesDrawTheirFacesEdges) {
  // The flag 192 is 128 plus 64 and marks a vertex that gives a position. The face record below
  // carries 128 alone, and its groups 71 to 74 number the corners from 1.
  auto vertex = [](const char* x, const char* y) {
    return Entity("VERTEX", {{10, x}, {20, y}, {70, "192"}});
  };
  // A polyface mesh of one face whose third edge is invisible.
  const std::string polyface =
      Entity("POLYLINE", {{66, "1"}, {70, "64"}, {71, "4"}, {72, "1"}}) + vertex("0", "0") +
      vertex("100", "0") + vertex("100", "100") + vertex("0", "100") +
      Entity("VERTEX",
             {{10, "0"}, {20, "0"}, {70, "128"}, {71, "1"}, {72, "2"}, {73, "-3"}, {74, "4"}}) +
      Entity("SEQEND", {});
  // The face lists corners 1, 2, -3, 4. The minus sign hides the edge that starts at corner 3,
  // from (100, 100) to (0, 100). The edge from corner 4 back to corner 1 is still drawn, as the
  // face closes itself.
  EXPECT_EQ(Draw(Framed(polyface)),
            (Calls{"DrawLine 0 599 100 599", "DrawLine 100 599 100 499", "DrawLine 0 499 0 599"}));
  // A 2 by 2 polygon mesh: its two rows and two columns.
  SetUp();
  // The vertices come row by row: (0, 0) and (0, 100) are the first row, (100, 0) and (100, 100)
  // the second. From each vertex the line along its row comes first, then the one to the next row,
  // where there is a neighbour. The mesh is not closed in either direction, so nothing wraps
  // round.
  const std::string grid = Entity("POLYLINE", {{66, "1"}, {70, "16"}, {71, "2"}, {72, "2"}}) +
                           vertex("0", "0") + vertex("0", "100") + vertex("100", "0") +
                           vertex("100", "100") + Entity("SEQEND", {});
  EXPECT_EQ(Draw(Framed(grid)), (Calls{"DrawLine 0 599 0 499", "DrawLine 0 599 100 599",
                                       "DrawLine 0 499 100 499", "DrawLine 100 599 100 499"}));
}

// A square path of a hatch, (x0, y0) to (x1, y1), as a polyline path (flag
// 2, with 1 for the outer path or 16 for the outermost).
std::vector<Group> SquarePath(const char* x0, const char* y0, const char* x1, const char* y1,
                              const char* flags) {
  // The four corners run counter-clockwise from (x0, y0). The first is not repeated, because group
  // 73 marks the path as closed. In a polyline path group 72 says whether bulges follow, and 93
  // must match the number of corners.
  return {{92, flags}, {72, "0"}, {73, "1"}, {93, "4"}, {10, x0}, {20, y0}, {10, x1},
          {20, y0},    {10, x1},  {20, y1},  {10, x0},  {20, y1}, {97, "0"}};
}

// Writes the groups strictly in the order given, since codes such as 10, 72 and 73 mean different
// things in a hatch depending on where they stand. The code is padded to three characters, so 2
// becomes two blanks and a 2.
std::string Hatch(std::vector<Group> groups) {
  std::string text = "  0\nHATCH\n";
  for (const Group& g : groups) {
    char code[16];
    std::snprintf(code, sizeof code, "%3d\n", g.code);
    text += code + g.value + "\n";
  }
  return text;
}

// Puts the parts of a hatch one after the other: its head, its paths, its tail. The number of
// paths in group 91 of the head is not worked out here and has to match the paths passed in.
std::vector<Group> Joined(std::initializer_list<std::vector<Group>> parts) {
  std::vector<Group> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST_F(DxfDrawing, SolidHatchesFillAroundTheirIslands) {
  const Calls calls = Draw(
      Framed(Hatch(Joined({{{10, "0"}, {20, "0"}, {30, "0"}, {2, "SOLID"}, {70, "1"}, {91, "2"}},
                           SquarePath("100", "100", "300", "300", "3"),
                           SquarePath("150", "150", "250", "250", "18"),
                           {{75, "0"}, {76, "1"}, {98, "0"}}}))));
  // Both outlines, then one polygon that goes round the island from the
  // outline's first corner and back.
  ASSERT_EQ(calls.size(), 10u);
  // Two squares give eight outline lines, calls 0 to 7, so the fill starts at call 8.
  EXPECT_EQ(calls[8], "SetFillMode 1 15");
  // Eleven points: five round the outline with its first corner repeated, five round the island
  // likewise, and the first corner again. The way from (100, 499) to (150, 449) is run once in
  // each direction and so encloses no area.
  EXPECT_EQ(calls[9],
            "FillPolygon 11 100 499 300 499 300 299 100 299 100 499 150 449 250 449 250 349 150 "
            "349 150 449 100 499");
  // The style that ignores islands fills the outer path alone.
  SetUp();
  // The paths are the same as before and only group 75 changes, from 0 to 2. The last call then
  // has the outline's five points and none of the island's.
  const Calls ignoring = Draw(Framed(Hatch(Joined({{{2, "SOLID"}, {70, "1"}, {91, "2"}},
                                                   SquarePath("100", "100", "300", "300", "3"),
                                                   SquarePath("150", "150", "250", "250", "18"),
                                                   {{75, "2"}, {76, "1"}}}))));
  EXPECT_EQ(ignoring.back(), "FillPolygon 5 100 499 300 499 300 299 100 299 100 499");
  // Two outer paths apart from each other: two fills, no edge between them.
  SetUp();
  const Calls apart = Draw(Framed(Hatch(Joined({{{2, "SOLID"}, {70, "1"}, {91, "2"}},
                                                SquarePath("100", "100", "200", "200", "3"),
                                                SquarePath("300", "100", "400", "200", "3"),
                                                {{75, "0"}, {76, "1"}}}))));
  // Eight outline lines and two fills of two calls each, a fill mode and a polygon, make 12. The
  // polygons are therefore calls 9 and 11.
  ASSERT_EQ(apart.size(), 12u);
  EXPECT_EQ(apart[9], "FillPolygon 5 100 499 200 499 200 399 100 399 100 499");
  EXPECT_EQ(apart[11], "FillPolygon 5 300 499 400 499 400 399 300 399 300 499");
}

TEST_F(DxfDrawing, PatternHatchesDrawTheirLinesInsideTheBoundary) {
  // Lines along x every 20 units from y = 10, cut to the square; then the
  // same lines dashed 20 on, 10 off.
  const auto pattern = [](std::vector<Group> dashes) {
    // The line family has angle 0 (53), passes through (0, 10) (43 and 44) and repeats at a step
    // of (0, 20) (45 and 46). Inside the square from y = 100 to 300 that gives y = 110, 130 and so
    // on to 290, ten lines. Group 79 has to equal the number of dash lengths that follow it.
    return Joined({{{2, "LINES"}, {70, "0"}, {91, "1"}},
                   SquarePath("100", "100", "300", "300", "3"),
                   {{75, "0"},
                    {76, "1"},
                    {52, "0"},
                    {41, "1"},
                    {77, "0"},
                    {78, "1"},
                    {53, "0"},
                    {43, "0"},
                    {44, "10"},
                    {45, "0"},
                    {46, "20"},
                    {79, std::to_string(dashes.size())}},
                   dashes,
                   {{98, "0"}}});
  };
  const std::vector<Segment> lines = Segments(Draw(Framed(Hatch(pattern({})))));
  ASSERT_EQ(lines.size(), 4u + 10u);
  // The first four segments are the square's outline, so the pattern starts at index 4.
  for (size_t i = 4; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].x1, 100);
    EXPECT_EQ(lines[i].x2, 300);
    // The lines are expected from the lowest upwards: index 4 is y = 110, window 489, and index 13
    // is y = 290, window 309.
    EXPECT_EQ(lines[i].y1, 599 - (110 + 20 * (i - 4.0)));
  }
  SetUp();
  const std::vector<Segment> dashed =
      Segments(Draw(Framed(Hatch(pattern({{49, "20"}, {49, "-10"}})))));
  // Dashes start at x = 0 on every line: on 100 to 300, the pieces 100-110,
  // 120-140, ..., 270-290.
  EXPECT_EQ(dashed.size(), 4u + 10u * 7);
  // The dash that starts at x = 90 is cut to 100-110 by the boundary, so pieces may be shorter
  // than the 20 of a full dash but not longer.
  for (size_t i = 4; i < dashed.size(); ++i) EXPECT_LE(dashed[i].x2 - dashed[i].x1, 20);
  // Past the picture's budget for patterns (here room for one of these:
  // ten lines of four crossings and 200 pixels), a family is left out whole
  // and said; its hatch keeps its outline.
  SetUp();
  const double limit = dxfPatternWorkLimit;
  // Counted as above, one family costs about 10 * (4 + 200) = 2040. The first hatch fits into
  // 3000, while the second would bring the total to about 4080.
  dxfPatternWorkLimit = 3000;
  testing::internal::CaptureStdout();
  const std::vector<Segment> twice =
      Segments(Draw(Framed(Hatch(pattern({})) + Hatch(pattern({})))));
  const std::string said = testing::internal::GetCapturedStdout();
  dxfPatternWorkLimit = limit;
  // Outline and ten lines for the first hatch, then the outline alone for the second.
  EXPECT_EQ(twice.size(), 4u + 10u + 4u);
  EXPECT_NE(said.find("1 of their families are left out"), std::string::npos) << said;
}

TEST_F(DxfDrawing, HatchEdgePathsFollowArcsAndBulges) {
  // A half disc: the diameter, then the arc over it.
  const std::vector<Segment> disc = Segments(Draw(Framed(Hatch(
      {{2, "SOLID"}, {70, "0"},   {91, "1"},   {92, "1"}, {93, "2"},   {72, "1"},   {10, "100"},
       {20, "100"},  {11, "300"}, {21, "100"}, {72, "2"}, {10, "200"}, {20, "100"}, {40, "100"},
       {50, "0"},    {51, "180"}, {73, "1"},   {97, "0"}, {75, "0"},   {76, "1"},   {98, "0"}}))));
  // The diameter is the first segment and does not lie on the circle, so the distance check starts
  // after it. The minimum count also makes sure that the range without its first and last segment
  // is valid.
  ASSERT_GT(disc.size(), 12u);
  EXPECT_LT(FarthestFrom(
                std::vector<Segment>(disc.begin() + 1, disc.end() - 1),
                [](double x, double y) { return std::fabs(std::hypot(x - 200, 499 - y) - 100); }),
            1.2);
}

TEST_F(DxfDrawing, TextsStandAtTheirAlignmentPoint) {
  // The groups are what a case adds to a common text. The other two fields are the anchor call and
  // the text call expected after the font has been set.
  struct Case {
    const char* name;
    std::vector<Group> groups;
    const char* anchor;
    const char* at;
  };
  // The first point (100, 100) shows as 100 499 and the second (200, 200) as 200 399, so the
  // expected call tells which one was used. Without alignment groups it is the first. The anchor's
  // first number is 0, 1, 2 for left, centre, right, the second 0, 1, 2 for top, bottom, baseline.
  // For the middle case, half of height 20 moves 399 down to 409.
  const Case cases[] = {
      {"left on the baseline", {}, "SetTextAnchor 0 2", "DrawText 100 499 T"},
      {"centred", {{72, "1"}}, "SetTextAnchor 1 2", "DrawText 200 399 T"},
      {"right, on top", {{72, "2"}, {73, "3"}}, "SetTextAnchor 2 0", "DrawText 200 399 T"},
      {"bottom", {{73, "1"}}, "SetTextAnchor 0 1", "DrawText 200 399 T"},
      // No middle anchor: the baseline, half the height of capitals lower.
      {"middle", {{72, "4"}}, "SetTextAnchor 1 2", "DrawText 200 409 T"},
      {"fit runs from the first point", {{72, "5"}}, "SetTextAnchor 0 2", "DrawText 100 499 T"},
  };
  for (const Case& c : cases) {
    SetUp();
    // The second point is present in every case, also where the first must be used, so its mere
    // presence must not decide the alignment.
    std::vector<Group> groups = {{10, "100"}, {20, "100"}, {11, "200"},
                                 {21, "200"}, {40, "20"},  {1, "T"}};
    groups.insert(groups.end(), c.groups.begin(), c.groups.end());
    std::string text = "  0\nTEXT\n";
    for (const Group& g : groups) {
      char code[16];
      std::snprintf(code, sizeof code, "%3d\n", g.code);
      text += code + g.value + "\n";
    }
    EXPECT_EQ(Draw(Framed(text)), (Calls{"SetTextFont 3 0 32", c.anchor, c.at})) << c.name;
  }
}

// With height 12 the lines are 12 * 5 / 3 = 20 pixels apart, from 299 to 319. The sign for a
// diameter becomes the byte D8; the literal is split after it because the 5 would otherwise be
// read as a further hex digit.
TEST_F(DxfDrawing, MTextLinesStandBelowEachOther) {
  // Attached at its top centre; lines 5/3 of the height apart.
  EXPECT_EQ(Draw(Framed(Entity("MTEXT", {{10, "400"},
                                         {20, "300"},
                                         {40, "12"},
                                         {71, "2"},
                                         {1, "\\pxqc;{\\fArial|b1;One}\\PTwo %%c5"}}))),
            (Calls{"SetTextFont 3 0 19", "SetTextAnchor 1 0", "DrawText 400 299 One",
                   "SetTextFont 3 0 19", "SetTextAnchor 1 0",
                   "DrawText 400 319 Two \xD8"
                   "5"}));
}

TEST(DxfTexts, MTextFormattingCodesAreTakenOut) {
  // Codes with a value, such as a font or height, go up to and including their semicolon, and one
  // that is not finished goes too. Braces vanish unless escaped, and stacked fractions are joined
  // by a slash whichever sign separated them. The codes for Unicode characters stay as they are;
  // the conversion tested below resolves them.
  const std::pair<const char*, const char*> cases[] = {
      {"\\pxqc;This text should appear", "This text should appear"},
      {"one\\Ptwo\\Nthree", "one\ntwo\nthree"},
      {"{\\fArial|b1|i0;bold} and {\\H2.5x;big}", "bold and big"},
      {"\\C1;red\\c255;\\A1;\\T1.1;\\Q15;\\W0.8;", "red"},
      {"\\S1/2; \\S3^4; \\S5#6;", "1/2 3/4 5/6"},
      {"a\\~b \\\\ \\{x\\}", "a b \\ {x}"},
      {"\\Lunder\\l \\Oover\\o \\Kthrough\\k", "under over through"},
      {"\\U+00E9t\\U+00E9", "\\U+00E9t\\U+00E9"},
      {"\\pi-0.5,l2;unfinished \\H", "unfinished "},
  };
  for (const auto& [text, plain] : cases) {
    char out[256];
    PlainMText(text, out, sizeof out);
    EXPECT_STREQ(out, plain) << text;
  }
}

TEST(DxfTexts, TextsBecomeWindows1252) {
  auto state = std::make_unique<DxfReaderState>();
  StartDxfState(*state);
  std::snprintf(state->codePage, sizeof state->codePage, "ANSI_1252");
  struct Case {
    bool utf8;
    const char* codePage;
    const char* text;
    const char* converted;
  };
  // Characters that have no place in Windows-1252 become a question mark: the Chinese one, the two
  // Cyrillic letters of code page 1251 and the byte FF, which is not valid UTF-8. The euro sign
  // has a place and becomes 80. The two bytes from code page 1250 mean the same letters in 1252
  // and stay unchanged.
  const Case cases[] = {
      {false, "ANSI_1252", "%%c10 %%d %%p0.1 %%%",
       "\xD8"
       "10 \xB0 \xB1"
       "0.1 %"},
      {false, "ANSI_1252", "%%uunder%%u", "under"},
      {false, "ANSI_1252", "caf\xE9 \\U+20AC \\U+4E2D", "caf\xE9 \x80 ?"},
      {true, "ANSI_1252", "caf\xC3\xA9 \xE2\x82\xAC \xE4\xB8\xAD \xFF", "caf\xE9 \x80 ? ?"},
      {false, "ANSI_1251", "\xC0\xE9", "??"},
      {false, "ANSI_1250", "\xE9\x8A", "\xE9\x8A"},
  };
  for (const Case& c : cases) {
    // The state is shared by the cases, so both settings that decide how bytes are read are
    // written anew for each one.
    state->utf8Texts = c.utf8;
    std::snprintf(state->codePage, sizeof state->codePage, "%s", c.codePage);
    // The call passes no length, so the array itself has to be large enough for the longest line
    // and its closing zero.
    char out[kMaxDxfLineText + 1];
    ConvertDxfText(*state, c.text, out);
    EXPECT_STREQ(out, c.converted) << c.text;
  }
}

// With the normal pointing down, x changes sign and y stays. An angle a becomes 180 - a, so the
// arc from 0 to 90 would run from 180 to 90; its ends are swapped to 90 and 180 to keep it
// counter-clockwise.
TEST_F(DxfDrawing, ANormalDownwardsMirrorsWhatLiesInTheEntitysAxes) {
  // An arc of the upper right quarter about (-300, 100) seen from below is
  // the upper left quarter about (300, 100) seen from above.
  EXPECT_EQ(
      Draw(Framed(Entity(
          "ARC", {{10, "-300"}, {20, "100"}, {40, "50"}, {50, "0"}, {51, "90"}, {230, "-1"}}))),
      Calls{"DrawArc 300 499 90 180 50"});
  SetUp();
  EXPECT_EQ(
      Draw(Framed(Entity("LWPOLYLINE",
                         {{10, "-100"}, {20, "100"}, {10, "-200"}, {20, "100"}, {230, "-1"}}))),
      Calls{"DrawLine 100 499 200 499"});
}

TEST_F(DxfDrawing, EntitiesOnLayersSwitchedOffOrFrozenAreNotDrawn) {
  // A negative colour in group 62 switches a layer off, and the 1 in group 70 freezes it. The
  // layer is named Off here, while the entities below write OFF and off, so names must match
  // whatever their case.
  const std::string layers =
      Entity("TABLE", {{2, "LAYER"}}) + Entity("LAYER", {{2, "Off"}, {70, "0"}, {62, "-7"}}) +
      Entity("LAYER", {{2, "FROZEN"}, {70, "1"}, {62, "7"}}) +
      Entity("LAYER", {{2, "SHOWN"}, {70, "0"}, {62, "7"}}) + Entity("ENDTAB", {});
  // One point on layer 0, which takes on the layer of the reference, and one on a layer that is
  // off, which stays hidden even under a visible reference.
  const std::string block = Entity("BLOCK", {{2, "K"}, {10, "0"}, {20, "0"}}) +
                            Entity("POINT", {{8, "0"}, {10, "1"}, {20, "1"}}) +
                            Entity("POINT", {{8, "OFF"}, {10, "2"}, {20, "2"}}) +
                            Entity("ENDBLK", {});
  // Two pixels remain: the point at (10, 10), window y 589, and the block's first point placed at
  // (40 + 1, 40 + 1), window y 558. The last reference is itself on a hidden layer and so shows
  // nothing, not even the point on layer 0.
  const std::string entities = Entity("POINT", {{8, "SHOWN"}, {10, "10"}, {20, "10"}}) +
                               Entity("POINT", {{8, "off"}, {10, "20"}, {20, "20"}}) +
                               Entity("POINT", {{8, "FROZEN"}, {10, "30"}, {20, "30"}}) +
                               Entity("INSERT", {{8, "SHOWN"}, {2, "K"}, {10, "40"}, {20, "40"}}) +
                               Entity("INSERT", {{8, "OFF"}, {2, "K"}, {10, "50"}, {20, "50"}});
  // The block's point on layer 0 shows as the reference does.
  EXPECT_EQ(Draw(Framed(entities, block, layers)),
            (Calls{"PlotPixel 10 589 15", "PlotPixel 41 558 15"}));
}

TEST_F(DxfDrawing, HeaderExtentsOrTheDrawingsOwnBoundsGiveOneScale) {
  const auto header = [](const char* minX, const char* minY, const char* maxX, const char* maxY) {
    return DxfText({"  0", "SECTION", "  2", "HEADER", "  9", "$EXTMIN", " 10", minX, " 20", minY,
                    "  9", "$EXTMAX", " 10", maxX, " 20", maxY, "  0", "ENDSEC"});
  };
  const std::string line = DxfText({"  0", "SECTION", "  2", "ENTITIES"}) +
                           Entity("LINE", {{10, "0"}, {20, "0"}, {11, "100"}, {21, "50"}}) +
                           DxfText({"  0", "ENDSEC", "  0", "EOF"});
  // The line's own bounds: 7.99 pixels a unit, the height centred.
  const char* const fitted = "DrawLine 0 499 799 100";
  struct Case {
    const char* name;
    std::string text;
    const char* call;
  };
  // Extents of 200 by 100 give 799 / 200 = 3.995 pixels a unit, so the line ends at x = 400.
  // Extents of 1000 by 1000 are bound by the height, 0.599 a unit; their width takes 599 pixels,
  // leaving 100 on the left, and the line ends at 100 + 59.9, about 160. A line without height and
  // a point without size must not lead to a division by zero.
  const Case cases[] = {
      {"no extents", line, fitted},
      {"extents that hold the drawing", header("0", "0", "200", "100") + line,
       "DrawLine 0 499 400 299"},
      {"placeholders", header("1e20", "1e20", "-1e20", "-1e20") + line, fitted},
      {"zero size", header("5", "5", "5", "5") + line, fitted},
      {"inside out", header("100", "50", "0", "0") + line, fitted},
      {"stale, far from the drawing", header("1000", "1000", "1100", "1100") + line, fitted},
      {"larger, but holding the drawing", header("0", "0", "1000", "1000") + line,
       "DrawLine 100 599 160 569"},
      {"a horizontal line: the other axis's scale",
       DxfText({"  0", "LINE", " 10", "0", " 20", "0", " 11", "100", " 21", "0", "  0", "EOF"}),
       "DrawLine 0 299 799 299"},
      {"a single point in the middle",
       DxfText({"  0", "POINT", " 10", "5", " 20", "5", "  0", "EOF"}), "PlotPixel 400 299 15"},
  };
  for (const Case& c : cases) {
    SetUp();
    // Extents that do not hold the drawing have drawn it once at once: the
    // window is cleared and the drawing drawn again.
    const Calls calls = Draw(c.text);
    // The search runs from the end to the last clearing, and base() then points just behind it, so
    // only the final picture is compared. When nothing was cleared, base() is the beginning and
    // the whole list is compared.
    const auto clear = std::find(calls.rbegin(), calls.rend(), "ClearGraphWindow");
    EXPECT_EQ(Calls(clear.base(), calls.end()), Calls{c.call}) << c.name;
  }
}

TEST_F(DxfDrawing, ABlockReadAfterItsReferenceIsDrawnToo) {
  // The entities come before the blocks, so B is still unknown when the reference to it is read.
  const std::string late = DxfText({"  0", "SECTION", "  2", "ENTITIES"}) +
                           Entity("INSERT", {{2, "B"}, {10, "100"}, {20, "100"}}) +
                           Entity("LINE", {{10, "0"}, {20, "0"}, {11, "5"}, {21, "5"}}) +
                           DxfText({"  0", "ENDSEC", "  0", "SECTION", "  2", "BLOCKS"}) + kBlockB +
                           DxfText({"  0", "ENDSEC", "  0", "EOF"});
  // These extents cover 799 by 599 units, one pixel to a unit, and hold the whole drawing, so the
  // scale is known before the first entity is read.
  const std::string header =
      DxfText({"  0", "SECTION", "  2", "HEADER", "  9", "$EXTMIN", " 10", "0", " 20", "0", "  9",
               "$EXTMAX", " 10", "799", " 20", "599", "  0", "ENDSEC"});
  // On the first pass the line alone can be drawn. Once the block is known, the window is cleared
  // and everything is drawn again in the order of the file, so the referenced block comes before
  // the line.
  EXPECT_EQ(Draw(header + late), (Calls{"DrawLine 0 599 5 594", "ClearGraphWindow",
                                        "DrawLine 100 499 120 499", "DrawLine 0 599 5 594"}));
}

}  // namespace
