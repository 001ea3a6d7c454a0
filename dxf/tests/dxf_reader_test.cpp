// The reader's line stream and numbers, the mapping, and each entity reader
// through the window calls it makes.
#include "dxf/dxf_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "dxf/dxf_internal.h"
#include "dxf/dxf_sketch.h"
#include "dxf/tests/dxf_test_file.h"
#include "tests/support/traced_window.h"
#include "window/graph_window.h"

namespace {

// --- Numbers ----------------------------------------------------------------------------

TEST(DxfNumbers, GrammarAcceptsSignedDecimalsWithExponents) {
  // The length is passed apart from the text, so each case hands over its own size. Where number
  // is false only the refusal is checked; the 0 in the value column then means nothing.
  struct Case {
    const char* text;
    bool number;
    double value;
  };
  const Case cases[] = {
      {"12", true, 12},  {"-0.5", true, -0.5}, {".5", true, 0.5},    {"1e3", true, 1000},
      {"5.", true, 5},   {"+7", true, 7},      {"1E-2", true, 0.01}, {"-2.5e+1", true, -25},
      {"1,5", false, 0}, {"1.5m", false, 0},   {"e3", false, 0},     {"", false, 0},
      {".", false, 0},   {"-", false, 0},      {"1e", false, 0},     {"1e+", false, 0},
      {"--1", false, 0}, {"1.2.3", false, 0},  {"0x10", false, 0},   {"+-1", false, 0},
  };
  // The table pins the edges of the grammar: digits on one side of the point are enough ("5." and
  // ".5"), but a point, a sign or an exponent without digits is refused, and so is anything left
  // over after the number, such as the m of "1.5m".
  for (const Case& c : cases) {
    double value = -1;
    EXPECT_EQ(ParseDxfNumber(c.text, static_cast<int32_t>(std::string(c.text).size()), &value),
              c.number)
        << c.text;
    if (c.number) {
      EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
  }
  // Out of range is not a syntax error. An exponent too large gives infinity and one too small
  // gives zero, both with a true result, and "-0" keeps its sign, which a comparison with 0 would
  // not show.
  double value = 0;
  ASSERT_TRUE(ParseDxfNumber("-0", 2, &value));
  EXPECT_TRUE(std::signbit(value));
  ASSERT_TRUE(ParseDxfNumber("1e999", 5, &value));
  EXPECT_EQ(value, HUGE_VAL);
  ASSERT_TRUE(ParseDxfNumber("-1e-999", 7, &value));
  EXPECT_EQ(value, 0);
}

// A reader open on a file that holds the given text. The state has to be started before the file
// is opened on it, and the destructor body closes the file before the pointer frees the state.
struct OpenReader {
  explicit OpenReader(const std::string& text) : state(new DxfReaderState) {
    StartDxfState(*state);
    // EXPECT rather than ASSERT, because a fatal assertion returns from its function and cannot be
    // used in a constructor. The temporary path lives until the end of this statement, long enough
    // for the call.
    EXPECT_TRUE(OpenDxfFile(*state, WriteDxfFile(text).c_str()));
  }
  ~OpenReader() { CloseDxfFile(*state); }
  std::unique_ptr<DxfReaderState> state;
};

TEST(DxfNumbers, ValueLinesSkipBlanksEmptyLinesAndWhatFollowsTheNumber) {
  // Traced: 1.5 is read and " m" ignored; two empty lines are passed over; -2 is found behind
  // blanks and a tab; " 10" is then taken as plain text and 3 as a number again.
  OpenReader reader(" 1.5 m\n\n\n  \t-2\n 10\n3\n");
  DxfReaderState& state = *reader.state;
  EXPECT_EQ(ReadNumber(state), 1.5);
  EXPECT_EQ(ReadNumber(state), -2);  // from the next line that is not empty
  // Getting " 10" here, leading blank included, proves that the number before it used up its own
  // line to the end and nothing of the next one.
  ReadTextLine(state, state.searchLine);
  EXPECT_TRUE(LineIs(state.searchLine, " 10"));
  EXPECT_EQ(ReadNumber(state), 3);
  // At the end of the file the run is empty: not a number.
  try {
    // Only the exception can end this block well; a normal return falls through to FAIL.
    ReadNumber(state);
    FAIL() << "no error";
  } catch (const DxfRunError& error) {
    EXPECT_EQ(error.code, kDxfBadNumber);
    EXPECT_NE(error.address, nullptr);
  }
}

TEST(DxfNumbers, ANumberIsItsFirst255Characters) {
  // The run is cut after 255 characters and the rest of its line is ignored:
  // 300 digits read as their first 255, and a letter after them goes unseen.
  const std::string digits(300, '1');
  // Both 255 and 300 digits fit a double (about 1.1e254 and 1.1e299), so the comparison tells a
  // cut number from an uncut one. The final 7 shows that the digits past the cut are dropped with
  // their line and not read as a further number.
  OpenReader reader(digits + "\n" + digits + "x\n7\n");
  DxfReaderState& state = *reader.state;
  EXPECT_DOUBLE_EQ(ReadNumber(state), std::stod(digits.substr(0, 255)));
  EXPECT_DOUBLE_EQ(ReadNumber(state), std::stod(digits.substr(0, 255)));
  EXPECT_EQ(ReadNumber(state), 7);
}

// --- Lines --------------------------------------------------------------------------------

std::vector<std::string> ReadAllLines(const std::string& text) {
  OpenReader reader(text);
  std::vector<std::string> lines;
  // The end is tested before each read, because a read at the end gives an empty line that could
  // not be told from a real one.
  while (!AtDxfTextEnd(*reader.state)) {
    ReadTextLine(*reader.state, reader.state->searchLine);
    // The reader overwrites the same line buffer each time, so the text is copied out before the
    // next read.
    lines.push_back(reader.state->searchLine.text);
  }
  // The end gives empty lines and consumes nothing.
  ReadTextLine(*reader.state, reader.state->searchLine);
  EXPECT_EQ(reader.state->searchLine.length, 0);
  return lines;
}

TEST(DxfLines, EndAtLineFeedCarriageReturnOrBothAndAtCharacter26) {
  using Lines = std::vector<std::string>;
  // The last line has no line end at all and still counts.
  EXPECT_EQ(ReadAllLines("a\nb\r\nc\rd"), (Lines{"a", "b", "c", "d"}));
  // CR LF is one line end but LF CR is two. After "a" and its LF come CR LF, an empty line, then a
  // lone CR, another empty line, then "b".
  EXPECT_EQ(ReadAllLines("a\n\r\n\rb\n"), (Lines{"a", "", "", "b"}));
  // The line cut off by character 26 is still delivered, and nothing after it is. The literal is
  // split because a hexadecimal escape would otherwise take the following c as one more digit.
  EXPECT_EQ(ReadAllLines("a\nb\x1A"
                         "c\nd\n"),
            (Lines{"a", "b"}));
  // An empty file has no lines, not one empty line.
  EXPECT_EQ(ReadAllLines(""), Lines{});
}

TEST(DxfLines, LongLinesKeepTheirLengthAndSplitBuffersJoin) {
  // A line across the end of the read buffer, and one longer than what is
  // kept of it.
  const std::string first(kDxfReadBufferSize - 3, 'x');
  const std::string longLine(1000, 'y');
  OpenReader reader(first + "\r\nLINE\n" + longLine + "\nEOF\n");
  DxfReaderState& state = *reader.state;
  ReadTextLine(state, state.searchLine);
  EXPECT_EQ(state.searchLine.length, kDxfReadBufferSize - 3);
  ReadTextLine(state, state.searchLine);
  EXPECT_TRUE(LineIs(state.searchLine, "LINE"));
  ReadTextLine(state, state.searchLine);
  // The length counts the whole line while the text holds only its first kMaxDxfLineText
  // characters, so the two must not be taken for each other.
  EXPECT_EQ(state.searchLine.length, 1000);
  EXPECT_EQ(std::string(state.searchLine.text), longLine.substr(0, kMaxDxfLineText));
  // Finding EOF next shows that the part of the long line that was not kept has still been
  // consumed.
  ReadTextLine(state, state.searchLine);
  EXPECT_TRUE(LineIs(state.searchLine, "EOF"));
}

// --- Whole drawings through the window ---------------------------------------------------

const char* const kLine[] = {"  0", "LINE", "  8",   "0",   " 10",  "10.5", " 20", "20", " 30",
                             "0.0", " 11",  "100.4", " 21", "50.5", " 31",  "0.0", "  0"};

// The array ends with the group code of a following entity, which makes 17 lines, an odd number.
// Text placed after it therefore no longer has its codes at the odd positions, so this entity does
// not suit Unpadded, which goes by position.
std::string LineEntity() {
  std::string text;
  for (const char* line : kLine) text += std::string(line) + "\n";
  return text;
}

TEST_F(DxfDrawing, LineInAWindowSizedFrameIsMappedOneToOne) {
  // Ties round to even; window y grows downwards.
  EXPECT_EQ(Draw(Framed(LineEntity())), Calls{"DrawLine 10 579 100 549"});
}

TEST_F(DxfDrawing, EntitiesOfEveryKind) {
  struct Case {
    const char* name;
    std::string text;
    Calls calls;
  };
  // Some expected numbers worked out: 1e9 degrees is 280 past whole turns, and its sweep of 90
  // makes the end 370; a sweep from -720.4 to 1e6 is more than a turn and becomes 0 to 360; -90 to
  // 0 is small enough to stay as it is. The arc from 1e308 to -1e308 has no call in the list, so
  // it must draw nothing. Text heights 8 and 25 used in these tests give cells of 13 and 40, a
  // factor of 1.6.
  const Case cases[] = {
      {"circle",
       DxfText({"  0", "CIRCLE", " 10", "400", " 20", "300", " 30", "0.0", " 40", "50"}),
       {"DrawCircle 400 299 50"}},
      {"arc with rounded angles",
       DxfText({"  0", "ARC", " 10", "400", " 20", "300", " 30", "0.0", " 40", "50", " 50", "10.5",
                " 51", "89.5"}),
       {"DrawArc 400 299 10 90 50"}},
      {"arc angles beyond 16 bits keep their sweep",
       DxfText({"  0", "ARC", " 10",        "400",    " 20", "300", " 40", "50",  " 50",
                "1e9", " 51", "1000000090", "  0",    "ARC", " 10", "400", " 20", "300",
                " 40", "50",  " 50",        "-720.4", " 51", "1e6", "  0", "ARC", " 10",
                "400", " 20", "300",        " 40",    "50",  " 50", "-90", " 51", "0"}),
       {"DrawArc 400 299 280 370 50", "DrawArc 400 299 0 360 50", "DrawArc 400 299 -90 0 50"}},
      // 16555373541991416000 degrees are 288 past whole turns, 991531137953008450000
      // are 64; the last arc's angles lie too far from each other for its sweep to be kept.
      {"arc angles far beyond 2^53 keep their turn",
       DxfText({"  0", "ARC",
                " 10", "400",
                " 20", "300",
                " 40", "50",
                " 50", "16555373541991416000",
                " 51", "16555373541991416000",
                "  0", "ARC",
                " 10", "400",
                " 20", "300",
                " 40", "50",
                " 50", "991531137953008450000",
                " 51", "991531137953008450000",
                "  0", "ARC",
                " 10", "400",
                " 20", "300",
                " 40", "50",
                " 50", "1e308",
                " 51", "-1e308"}),
       {"DrawArc 400 299 288 288 50", "DrawArc 400 299 64 64 50"}},
      {"point in white",
       DxfText({"  0", "POINT", " 10", "5", " 20", "5", " 30", "0.0"}),
       {"PlotPixel 5 594 15"}},
      // A height of 2.5 pixels is below the smallest text the window draws.
      {"text on its baseline, at least 6 pixels",
       DxfText({"  0", "TEXT", "  8", "0", " 10", "100", " 20", "100", " 30", "0.0", " 40", "2.5",
                "  1", "Hello world"}),
       {"SetTextFont 3 0 6", "SetTextAnchor 0 2", "DrawText 100 499 Hello world"}},
      {"text of 25 units: a cell of 40 pixels",
       DxfText({"  0", "TEXT", "  8", "0", " 10", "100", " 20", "100", " 40", "25", "  1", "Big"}),
       {"SetTextFont 3 0 40", "SetTextAnchor 0 2", "DrawText 100 499 Big"}},
      {"mtext rotated, hanging from its point",
       DxfText({"  0", "MTEXT", "  8", "0", " 10", "100", " 20", "100", " 30", "0.0", " 40", "3.5",
                " 71", "1", "  1", "Up", " 50", "45"}),
       {"SetTextFont 3 90 6", "SetTextAnchor 0 0", "DrawText 100 499 Up"}},
      {"text without height",
       DxfText({"  0", "TEXT", "  8", "0", " 10", "1", " 20", "1", " 30", "0.0", "  1", "a"}),
       {"SetTextFont 3 0 6", "SetTextAnchor 0 2", "DrawText 1 598 a"}},
      {"solid of four corners, outlined 1 2 4 3",
       DxfText({"  0", "SOLID", " 10", "0",   " 20", "0",   " 30", "0.0", " 11",
                "100", " 21",   "0",   " 31", "0.0", " 12", "0",   " 22", "100",
                " 32", "0.0",   " 13", "100", " 23", "100", " 33", "0.0"}),
       {"SetFillMode 1 15", "FillPolygon 4 0 599 100 599 100 499 0 499"}},
      {"solid of three corners",
       DxfText({"  0", "SOLID", " 10", "0",   " 20", "0", " 30", "0.0", " 11", "100",
                " 21", "0",     " 31", "0.0", " 12", "0", " 22", "100", " 32", "0.0"}),
       {"SetFillMode 1 15", "FillPolygon 3 0 599 100 599 0 499"}},
  };
  for (const Case& c : cases) {
    // The whole trace is compared, so each case needs a newly opened window that holds no calls of
    // the case before. This also sets the random seed again.
    SetUp();
    EXPECT_EQ(Draw(Framed(c.text)), c.calls) << c.name;
  }
}

// Coordinates are passed as text so that a case controls exactly how they are written.
std::string Vertex(const char* x, const char* y) {
  return DxfText({"  0", "VERTEX", "  8", "0", " 10", x, " 20", y, " 30", "0.0"});
}

TEST_F(DxfDrawing, PolylinesCloseByTheirFlag) {
  const std::string vertices =
      Vertex("10", "10") + Vertex("100", "10") + Vertex("100", "100") + DxfText({"  0", "SEQEND"});
  // The header groups come first, ahead of the layer and of the polyline's own point 0, 0. That
  // point is no vertex: the expected lines begin at 10, 589 and never touch 0, 599.
  auto polyline = [&](std::initializer_list<const char*> header) {
    return DxfText({"  0", "POLYLINE"}) + DxfText(header) +
           DxfText({"  8", "0", " 66", "1", " 10", "0.0", " 20", "0.0", " 30", "0.0"}) + vertices;
  };
  const Calls open = {"DrawLine 10 589 100 589", "DrawLine 100 589 100 499"};
  Calls closed = open;
  // Closing adds one line from the last vertex back to the first, after the others.
  closed.push_back("DrawLine 100 499 10 589");
  struct Case {
    const char* name;
    std::string text;
    Calls calls;
  };
  // The handle changes from case to case while the outcome follows group 70 alone, so a handle
  // value must not be mistaken for a flag. A closed polyline without vertices has no first point
  // to return to and draws nothing.
  const Case cases[] = {
      {"flag 1", polyline({"  5", "4A", " 70", "1"}), closed},
      {"no flag", polyline({"  5", "4A"}), open},
      {"handle 49, no flag", polyline({"  5", "49"}), open},
      {"no handle", polyline({" 70", "0"}), open},
      {"closed, no vertex",
       DxfText({"  0", "POLYLINE", " 70", "1", " 10", "0", " 20", "0", "  0", "SEQEND"}),
       {}},
  };
  for (const Case& c : cases) {
    SetUp();
    EXPECT_EQ(Draw(Framed(c.text)), c.calls) << c.name;
  }
}

TEST_F(DxfDrawing, LightPolylinesCloseByTheirFlagAndLeaveTheNextEntity) {
  // Each 10 and 20 pair is one vertex, and no SEQEND follows: the list ends at the next group code
  // 0.
  const std::string points = DxfText({"  8", "0", " 90", "3", " 10", "10", " 20", "10", " 10",
                                      "100", " 20", "10", " 10", "100", " 20", "100"});
  const Calls open = {"DrawLine 10 589 100 589", "DrawLine 100 589 100 499"};
  // That code 0 already belongs to the LINE behind the polyline. If the polyline reader swallowed
  // it without handing it on, the last expected call would be missing.
  EXPECT_EQ(
      Draw(Framed(DxfText({"  0", "LWPOLYLINE", "  5", "2B", " 70", "1"}) + points + LineEntity())),
      (Calls{"DrawLine 10 589 100 589", "DrawLine 100 589 100 499", "DrawLine 100 499 10 589",
             "DrawLine 10 579 100 549"}));
  SetUp();
  // Without group 70 the same points stay open, and the line after them is still found.
  EXPECT_EQ(Draw(Framed(DxfText({"  0", "LWPOLYLINE"}) + points + LineEntity())),
            (Calls{open[0], open[1], "DrawLine 10 579 100 549"}));
}

TEST_F(DxfDrawing, TextOnAnyLayerIsReadWhole) {
  const std::string text =
      DxfText({"  0", "TEXT", "  8", "WALLS", " 10", "1",    " 20", "2", " 30", "0.0",
               " 40", "8",    "  1", "Walls", "  0", "LINE", "  8", "0", " 10", "50",
               " 20", "60",   " 30", "0.0",   " 11", "70",   " 21", "80"});
  // The LINE after the text shows that the text reader stops at the next entity. Its y values 60
  // and 80 give 599 - 60 = 539 and 599 - 80 = 519.
  EXPECT_EQ(Draw(Framed(text)), (Calls{"SetTextFont 3 0 13", "SetTextAnchor 0 2",
                                       "DrawText 1 597 Walls", "DrawLine 50 539 70 519"}));
}

TEST_F(DxfDrawing, KeywordsMatchOnlyWholeAndExactlyButCodesByTheirNumber) {
  // Keywords in other case or with blanks: nothing is drawn.
  for (const std::string& text :
       {DxfText({"line", " 10", "1", " 20", "1", " 11", "5", " 21", "5"}),
        DxfText({" LINE", " 10", "1", " 20", "1", " 11", "5", " 21", "5"})}) {
    SetUp();
    // These texts hold complete coordinates, so an empty result can come only from the keyword not
    // matching.
    EXPECT_EQ(Draw(Framed(text)), Calls{}) << text;
  }
  // Within an entity a group code is its number, however it is padded.
  for (const std::string& text :
       {DxfText({"  0", "LINE", "10", "1", "20", "1", "11", "5", "21", "5"}),
        DxfText({"  0", "LINE", " 10 ", "1", " 20", "1", " 11", "5", "21", "5"})}) {
    SetUp();
    // Both spellings must give the same call, including a code with a blank after it and a mix of
    // padded and bare codes in one entity.
    EXPECT_EQ(Draw(Framed(text)), Calls{"DrawLine 1 598 5 594"}) << text;
  }
}

TEST_F(DxfDrawing, LineEndsAndTheEndOfTextCharacterReadAlike) {
  const std::string lf = Framed(LineEntity());
  std::string crlf, cr;
  for (char c : lf) {
    crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    cr += c == '\n' ? '\r' : c;
  }
  EXPECT_EQ(Draw(crlf), Calls{"DrawLine 10 579 100 549"});
  SetUp();
  EXPECT_EQ(Draw(cr), Calls{"DrawLine 10 579 100 549"});
  SetUp();
  // The last 8 characters are the two lines "  0" and "EOF" with their line feeds. Character 26
  // takes their place, and the LINE behind it would show up as a second DrawLine if reading went
  // on.
  EXPECT_EQ(Draw(lf.substr(0, lf.size() - 8) + "\x1A" + LineEntity()),
            Calls{"DrawLine 10 579 100 549"});
}

TEST_F(DxfDrawing, SearchRunningIntoTheEndDrawsNothingAndEndsThePass) {
  // Each text stops before a group its entity needs: the line lacks its second y, the circle its
  // radius, the polyline its SEQEND, the text its string and the solid the y of its third corner.
  // Half-read entities must not be drawn with leftover values.
  for (const std::string& text :
       {DxfText({"LINE", " 10", "1", " 20", "1", " 30", "0.0", " 11", "5"}),
        DxfText({"CIRCLE", " 10", "1", " 20", "1"}),
        DxfText({"POLYLINE", "  5", "49", " 10", "0", " 20", "0", "  0", "VERTEX", " 10", "1",
                 " 20", "1", "  0", "VERTEX", " 10", "5", " 20", "5"}),
        DxfText({"TEXT", "  8", "0", " 10", "1", " 20", "1", " 40", "2"}),
        DxfText({"SOLID", " 10", "0", " 20", "0", " 11", "5", " 21", "0", " 12", "0"})}) {
    SetUp();
    EXPECT_EQ(Draw(text), Calls{}) << text;
  }
}

TEST_F(DxfDrawing, FarCoordinatesAreFittedIntoTheWindow) {
  // Traced: x runs from -1e6 to 1.5e6, the circle's right edge, so the scale is 799 / 2.5e6, about
  // 0.00032 pixels a unit. The line's end at 1e6 lands on 2e6 units from the left, 639 pixels; the
  // radius 5e5 becomes 159.8, drawn as 160; the point at 40000 is 1040000 units in, pixel 332.
  const std::string text =
      DxfText({"  0", "LINE", " 10", "-1e6", " 20", "300", " 11", "1e6", " 21", "300"}) +
      DxfText({"  0", "CIRCLE", " 10", "1e6", " 20", "0", " 40", "5e5"}) +
      DxfText({"  0", "POINT", " 10", "40000", " 20", "0", " 30", "0.0", "  0", "EOF"});
  // One scale for both axes: the drawing 2.5e6 units wide, 1e6 high, the
  // width fills the window and the height is centred.
  EXPECT_EQ(Draw(text),
            (Calls{"DrawLine 0 299 639 299", "DrawCircle 639 299 160", "PlotPixel 332 299 15"}));
}

TEST_F(DxfDrawing, BadNumberAndReadFailureEndTheDrawingWithTheirCodes) {
  try {
    // The error has to pass out of the whole drawing call, not only out of the number reader.
    Draw(DxfText({"LINE", " 10", "1,5", " 20", "1"}));
    FAIL() << "no error";
  } catch (const DxfRunError& error) {
    EXPECT_EQ(error.code, kDxfBadNumber);
  }
  // A regular file that opens but cannot be read: the process's own memory,
  // whose first page is never mapped.
  SetUp();
  // DrawDxfFile is called directly because Draw would write its argument to a new file and read
  // that instead.
  try {
    DrawDxfFile("/proc/self/mem", false);
    FAIL() << "no error";
  } catch (const DxfRunError& error) {
    EXPECT_EQ(error.code, kDxfReadFailed);
  }
}

TEST_F(DxfDrawing, MissingFileDrawsNothing) {
  // Unlike a failed read, a file that cannot be opened raises no error. The unfiltered trace is
  // compared, so not even a size query or a key check may be made.
  DrawDxfFile("/nonexistent/dxf.dxf", false);
  EXPECT_EQ(TraceLines(), Calls{});
}

TEST_F(DxfDrawing, WaitingKeyEndsThePassAfterItsCycle) {
  // The variable is set before the window is opened, so that the window has the key, and removed
  // right after it so that windows opened by later tests do not get one.
  setenv("GRAPHWINDOW_KEYS", "65", 1);
  OpenTracedWindow(3);
  unsetenv("GRAPHWINDOW_KEYS");
  // Drawing must not start before the key has arrived, or the pass could run on without seeing it
  // and the test would depend on timing.
  while (!KeyWaiting()) {
  }
  // The first pass, which finds the drawing's bounds, ends after its first
  // line: nothing is drawn, and the key is still there.
  DrawDxfFile(WriteDxfFile(Framed(LineEntity())).c_str(), false);
  // Reading the code here proves that the drawing only looked for a key and did not take it.
  EXPECT_EQ(ReadKeyCode(), 65);
  EXPECT_EQ(TraceOf("DrawLine"), Calls{});
}

// The same drawing as a writer that leaves out the blanks before its group
// codes writes it: every line at a group-code position (the 1st, 3rd, ...)
// without its leading blanks; with CR LF line ends when asked.
std::string Unpadded(const std::string& text, bool crlf) {
  std::string out;
  size_t start = 0;
  // Parity of the index separates codes from values: even ones, counted from 0, are codes. The
  // text must consist of whole pairs, or values would lose their blanks instead.
  for (size_t index = 0; start < text.size(); ++index) {
    const size_t end = text.find('\n', start);
    std::string line = text.substr(start, end - start);
    // A line of blanks only is erased whole, since the search then returns npos and erase takes
    // everything.
    if (index % 2 == 0) line.erase(0, line.find_first_not_of(' '));
    out += line + (crlf ? "\r\n" : "\n");
    // Each line of the input has to end in a line feed, as DxfText writes it. With none left, end
    // is npos, and adding 1 would wrap start round to 0.
    start = end + 1;
  }
  return out;
}

std::string Section(const std::string& entities) {
  // Unlike Framed, this gives no header extents, so the scale has to come from the entities
  // themselves.
  return DxfText({"  0", "SECTION", "  2", "ENTITIES"}) + entities +
         DxfText({"  0", "ENDSEC", "  0", "EOF"});
}

TEST_F(DxfDrawing, GroupCodesWithoutBlanksReadAsTheirPaddedTwins) {
  // Once the blanks are gone, the handle "10" reads exactly like the code of the centre's x. Only
  // its place in the pair tells them apart; a search for a line "10" would stop at the handle.
  const std::string circle = DxfText({"  0", "CIRCLE", "  5", "10", "  8", "0", " 10", "400", " 20",
                                      "300", " 30", "0.0", " 40", "50"});
  const std::string line =
      DxfText({"  0", "LINE", "  8", "0", " 10", "0", " 20", "0", " 11", "100", " 21", "100"});
  const std::string polyline =
      DxfText({"  0", "LWPOLYLINE", "  8", "0",   " 90", "3",  " 70", "1",   " 10", "10",
               " 20", "10",         " 10", "100", " 20", "10", " 10", "100", " 20", "100"});
  // The string drawn is "0", which looks like the code that starts the next entity.
  const std::string text =
      DxfText({"  0", "TEXT", "  8", "0", " 10", "100", " 20", "100", " 40", "2.5", "  1", "0"});
  struct Case {
    const char* name;
    std::string padded;
  };
  const Case cases[] = {
      {"a circle whose handle and layer look like codes", Section(circle)},
      {"a line, a polyline and a text", Section(line + polyline + text)},
      {"after a comment, with extents", DxfText({"999", "written by a library",
                                                 "  0", "SECTION",
                                                 "  2", "HEADER",
                                                 "  9", "$EXTMIN",
                                                 " 10", "0",
                                                 " 20", "0",
                                                 "  9", "$EXTMAX",
                                                 " 10", "200",
                                                 " 20", "200",
                                                 "  0", "ENDSEC"}) +
                                            Section(circle + line)},
  };
  for (const Case& c : cases) {
    SetUp();
    const Calls padded = Draw(c.padded);
    // Without this check, two drawings that both came out empty would count as equal.
    EXPECT_FALSE(padded.empty()) << c.name;
    for (bool crlf : {false, true}) {
      SetUp();
      EXPECT_EQ(Draw(Unpadded(c.padded, crlf)), padded) << c.name << (crlf ? ", CR LF" : ", LF");
    }
  }
}

TEST_F(DxfDrawing, KeywordsAfterABareZeroCountOnlyInAFileThatStartsUnpadded) {
  // Padded before its first section: the bare "0" before an insert is not
  // taken for the start of an entity, so the insert, whose name is a common
  // word, is not read; the circle, a keyword on any line, is.
  const std::string mixed = DxfText(
      {"  0", "SECTION", "  2", "BLOCKS", "  0", "BLOCK",   "  2", "B",        " 10", "0",
       " 20", "0",       "  0", "CIRCLE", " 10", "0",       " 20", "0",        " 40", "50",
       "  0", "ENDBLK",  "  0", "ENDSEC", "  0", "SECTION", "  2", "ENTITIES", "0",   "INSERT",
       "  2", "B",       " 10", "400",    " 20", "300",     "0",   "CIRCLE",   "10",  "400",
       "20",  "300",     "40",  "50",     "  0", "EOF"});
  // The circle spans 100 units both ways, so it is scaled by 599 / 100 = 5.99: its radius 50
  // becomes 299.5, drawn as 300, centred in the window. An insert that was read would add a second
  // circle, as the block's circle has the same radius and would land on the same centre.
  EXPECT_EQ(Draw(mixed), Calls{"DrawCircle 400 299 300"});
}

// A face of corners (0,0), (100,0), (100,100), (0,100), the fourth given by
// the caller, with elevations; then what follows it.
std::string Face(std::initializer_list<const char*> before,
                 std::initializer_list<const char*> fourth,
                 std::initializer_list<const char*> after) {
  // An empty list adds nothing, so a case can leave out the fourth corner or the groups around the
  // corners.
  return DxfText({"  0", "3DFACE", "  8", "0"}) + DxfText(before) +
         DxfText({" 10", "0", " 20", "0", " 30", "5", " 11", "100", " 21", "0", " 31", "5", " 12",
                  "100", " 22", "100", " 32", "5"}) +
         DxfText(fourth) + DxfText(after);
}

TEST_F(DxfDrawing, ThreeDFacesDrawTheirVisibleEdgesAsLinesWould) {
  // Named variables keep these lists' elements alive for as long as the cases use them.
  const auto square = {" 13", "0", " 23", "100", " 33", "5"};
  const auto closing = {" 13", "100", " 23", "100", " 33", "5"};  // the third corner again
  struct Case {
    const char* name;
    std::string face;
    std::vector<const char*> edges;  // as x1 y1 x2 y2 of lines drawn instead
  };
  // Group 70 has one bit per edge, 1, 2, 4 and 8, set when the edge is invisible: 5 hides edges 1
  // and 3, 15 all four. In a triangle the side back to the first corner still counts as edge 4, so
  // 8 hides it. Edges are listed in the order they are drawn.
  const Case cases[] = {
      {"four corners",
       Face({}, square, {}),
       {"0 0 100 0", "100 0 100 100", "100 100 0 100", "0 100 0 0"}},
      {"fourth corner on the third: a triangle",
       Face({}, closing, {}),
       {"0 0 100 0", "100 0 100 100", "100 100 0 0"}},
      {"no fourth corner: a triangle",
       Face({}, {}, {}),
       {"0 0 100 0", "100 0 100 100", "100 100 0 0"}},
      {"edges 1 and 3 invisible", Face({}, square, {" 70", "5"}), {"100 0 100 100", "0 100 0 0"}},
      {"edge 4 invisible, flagged before the corners",
       Face({" 70", "    8"}, square, {}),
       {"0 0 100 0", "100 0 100 100", "100 100 0 100"}},
      {"the closing edge of a triangle invisible",
       Face({}, closing, {" 70", "8"}),
       {"0 0 100 0", "100 0 100 100"}},
      {"every edge invisible", Face({}, square, {" 70", "15"}), {}},
      {"a flag of the next entity",
       Face({}, square, {"  0", "LWPOLYLINE", " 70", "15"}),
       {"0 0 100 0", "100 0 100 100", "100 100 0 100", "0 100 0 0"}},
      {"corners from the fourth to the first",
       DxfText({"  0", "3DFACE", "  8", "0",   " 70", "0",   " 13", "0", " 23", "100", " 33", "5",
                " 12", "100",    " 22", "100", " 11", "100", " 21", "0", " 10", "0",   " 20", "0"}),
       {"0 0 100 0", "100 0 100 100", "100 100 0 100", "0 100 0 0"}},
      {"half a fourth corner: a triangle",
       Face({}, {" 13", "0"}, {}),
       {"0 0 100 0", "100 0 100 100", "100 100 0 0"}},
      {"no third corner: no face",
       DxfText({"  0", "3DFACE", " 10", "0", " 20", "0", " 11", "100", " 21", "0", " 13", "0",
                " 23", "100"}),
       {}},
  };
  for (const Case& c : cases) {
    std::string lines;
    for (const char* edge : c.edges) {
      char x1[8], y1[8], x2[8], y2[8];
      // Seven characters and the closing zero fill each buffer of 8, so longer coordinates would
      // be cut; the count of 4 catches an edge with a number missing.
      ASSERT_EQ(std::sscanf(edge, "%7s %7s %7s %7s", x1, y1, x2, y2), 4);
      lines += DxfText({"  0", "LINE", " 10", x1, " 20", y1, " 11", x2, " 21", y2});
    }
    for (bool sketched : {false, true}) {
      // Every drawing starts from the same random seed. Sketched strokes are random, so a face
      // matches its lines only if it draws the same edges in the same order from the same start.
      SetUp();
      const Calls expected = Draw(Section(lines), sketched);
      // This ties the reference to the table: lines must be drawn exactly when the case lists
      // edges, so a failure to draw them cannot pass as a match.
      EXPECT_EQ(expected.empty(), c.edges.empty()) << c.name;
      SetUp();
      EXPECT_EQ(Draw(Section(c.face), sketched), expected) << c.name << ", sketched " << sketched;
      SetUp();
      EXPECT_EQ(Draw(Unpadded(Section(c.face), true), sketched), expected)
          << c.name << ", unpadded, sketched " << sketched;
    }
  }
  // The exact style draws the four edges of the square as they are.
  SetUp();
  EXPECT_EQ(Draw(Framed(Face({}, square, {}))),
            (Calls{"DrawLine 0 599 100 599", "DrawLine 100 599 100 499", "DrawLine 100 499 0 499",
                   "DrawLine 0 499 0 599"}));
}

// --- Sketch strokes ---------------------------------------------------------------------

using SketchStrokes = DxfDrawing;

TEST_F(SketchStrokes, QuadraticCurveIs19PiecesEndingAHairShort) {
  // With the first two points both at 0 the curve is x = 10000 t * t, so an end at 9998 means that
  // t stops at about 0.9999.
  DrawQuadraticCurve(0, 0, 0, 0, 10000, 0);
  const Calls calls = TraceOf("DrawLine");
  // A fatal check, since front and back need a list that is not empty.
  ASSERT_EQ(calls.size(), 19u);
  EXPECT_EQ(calls.front(), "DrawLine 0 0 0 0");
  // The search for a blank starts at the third character from the end, before the blank of the
  // final "0", and so finds the one ahead of the last x. It relies on a y of one digit.
  EXPECT_EQ(calls.back().substr(calls.back().rfind(' ', calls.back().size() - 3)), " 9998 0");
}

TEST_F(SketchStrokes, CurveCountsFollowLengthAndRadius) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*draw)();
    size_t pieces;
  };
  // The line counts fit one curve per 25 pixels and at least 4: length 100 gives 4, and 600 by
  // 800, which is 1000 long, gives 40. A circle has at least 3, and none when its radius is 0 or
  // negative. Each curve is 19 calls.
  const Case cases[] = {
      {"line of 0", [] { SketchLine(100, 100, 100, 100); }, 4 * 19},
      {"line of 100", [] { SketchLine(100, 100, 200, 100); }, 4 * 19},
      {"line of 1000", [] { SketchLine(0, 0, 600, 800); }, 40 * 19},
      {"circle of 0", [] { SketchCircle(300, 300, 0); }, 0},
      {"circle of 1", [] { SketchCircle(300, 300, 1); }, 3 * 19},
      {"circle of 100", [] { SketchCircle(300, 300, 100); }, 30 * 19},
      {"circle of -5", [] { SketchCircle(300, 300, -5); }, 0},
  };
  for (const Case& c : cases) {
    SetUp();
    c.draw();
    EXPECT_EQ(TraceOf("DrawLine").size(), c.pieces) << c.name;
  }
}

TEST_F(SketchStrokes, StrokesFollowTheModeAndStayNearTheWindow) {
  // These are window coordinates already, so y is not flipped; 10.5 and 40.5 come out as 10 and
  // 40.
  StrokeLine(false, 10.5, 20, 30, 40.5);
  StrokeCircle(false, 100, 100, 20);
  EXPECT_EQ(TraceLines(), (Calls{"DrawLine 10 20 30 40", "DrawCircle 100 100 20"}));
  SetUp();
  // The part kept runs from x = -800 to 1600, and 2400 / 25 = 96 curves. The circle far to the
  // right must add nothing, or the count would be higher.
  StrokeLine(true, -1e6, 300, 1e6, 300);
  StrokeCircle(true, 1e6, 0, 5);
  const Calls calls = TraceLines();
  // A window's width beyond each edge is left, 2400 pixels: 96 curves, not
  // the 2621 of the line across the 16-bit coordinates.
  EXPECT_EQ(calls.size(), 96u * 19);
  // A line that stays that far away draws nothing.
  SetUp();
  StrokeLine(true, -5000, -5000, -5000, 5000);
  EXPECT_TRUE(TraceLines().empty());
}

TEST(SketchRandom, FractionsJitterAndEasing) {
  SeedRandomFraction(3);
  // Each bound starts at the opposite end of the range, so the first fraction replaces both.
  double lowest = 1, highest = 0;
  for (int i = 0; i < 20000; ++i) {
    const double f = RandomFraction();
    lowest = std::min(lowest, f);
    highest = std::max(highest, f);
    // Fractions come in steps of a thousandth. The tolerance allows for the product not being
    // exact in binary.
    ASSERT_NEAR(f * 1000, std::round(f * 1000), 1e-9);
    // A jitter of 8 moves the value by 8 * (f - 0.5): f = 0 gives 46 and f = 0.999 gives 53.992,
    // so the upper end 54 is not reached.
    const double moved = Jitter(50, 8);
    ASSERT_GE(moved, 46);
    ASSERT_LE(moved, 53.992 + 1e-9);
  }
  // Over 20000 rounds each of the 1000 possible fractions is due about 20 times, so both extremes
  // are expected to turn up; the fixed seed makes the outcome repeatable.
  EXPECT_EQ(lowest, 0);
  EXPECT_DOUBLE_EQ(highest, 0.999);
  // Both ends have to be met exactly and the middle lies halfway, (2 + 10) / 2 = 6.
  EXPECT_EQ(EaseBetween(2, 10, 0), 2);
  EXPECT_EQ(EaseBetween(2, 10, 1), 10);
  EXPECT_EQ(EaseBetween(2, 10, 0.5), 6);
  EXPECT_LT(EaseBetween(0, 1, 0.1), 0.1);  // slow at the start
}

}  // namespace
