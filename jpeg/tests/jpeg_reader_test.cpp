// The byte reader, the marker loop and its segments, the comment page, the
// fit-to-window mapping, and files that cannot be read.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "jpeg/tests/jpeg_test_file.h"
#include "jpeg/tests/jpeg_window_test.h"

namespace {

// --- Byte reader ----------------------------------------------------------------------

// The buffered reader against the file's bytes themselves, over many random
// reads and seeks, also across buffer boundaries and past the end.
TEST(JpegByteReader, BufferedReadsAndSeeksGiveTheFileBytes) {
  std::mt19937 random(7);
  Bytes bytes(3 * kJpegReadBufferSize + 123);
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
  OpenState state(bytes);
  const auto size = static_cast<int64_t>(bytes.size());
  int64_t position = 0;
  for (int step = 0; step < 20000; ++step) {
    const auto at = [&](int64_t i) -> uint8_t { return i < size ? bytes[i] : 0; };
    state->stream.pastEnd = false;
    switch (random() % 4) {
      case 0: {
        const uint16_t before = state->stream.segmentBytesRead;
        ASSERT_EQ(ReadJpegByte(state->stream), at(position)) << position;
        EXPECT_EQ(state->stream.segmentBytesRead, static_cast<uint16_t>(before + 1));
        EXPECT_EQ(state->stream.pastEnd, position >= size);
        if (position < size) ++position;  // reads past the end stay there
        break;
      }
      case 1: {
        ASSERT_EQ(ReadJpegWord(state->stream), at(position) << 8 | at(position + 1)) << position;
        if (position < size) position = std::min(position + 2, size);
        break;
      }
      case 2:
        // Mostly near the current position, sometimes anywhere or past the end.
        position = random() % 3 == 0 ? static_cast<int64_t>(random() % (size + 50))
                                     : std::max<int64_t>(0, position + random() % 64 - 32);
        SeekJpegFile(state->stream, position);
        break;
      default:
        ASSERT_EQ(AtJpegFileEnd(state->stream), position >= size);
        ASSERT_EQ(JpegFilePosition(state->stream), position);
    }
  }
}

TEST(JpegByteReader, ByteStartsANewBitByteAndWordDoesNot) {
  OpenState state({1, 2, 3, 4});
  state->stream.bitPosition = 5;
  ReadJpegWord(state->stream);
  EXPECT_EQ(state->stream.bitPosition, 5);
  ReadJpegByte(state->stream);
  EXPECT_EQ(state->stream.bitPosition, 0);
  EXPECT_EQ(state->stream.segmentBytesRead, 3);
}

TEST(JpegByteReader, ReadsPastTheEndGiveZeroAndAreNoted) {
  OpenState state({0xAB});
  EXPECT_EQ(ReadJpegByte(state->stream), 0xAB);
  EXPECT_FALSE(state->stream.pastEnd);
  EXPECT_EQ(ReadJpegWord(state->stream), 0);
  EXPECT_TRUE(state->stream.pastEnd);
}

// --- Marker loop ----------------------------------------------------------------------

using JpegMarkerLoop = JpegWindowTest;

TEST_F(JpegMarkerLoop, OnlyTheSecondByteOfAMarkerPairCounts) {
  // 0x00 0xD8 starts the image and 0x12 0xDD is a restart interval segment.
  OpenState state(Cat({{0x00, 0xD8}, {0x12, 0xDD, 0x00, 0x04, 0x00, 0x07}, EndOfImage()}));
  RunMarkerLoop(*state);
  EXPECT_EQ(state->scan.restartInterval, 7);
}

TEST_F(JpegMarkerLoop, SkipsOtherSegmentsByTheirLength) {
  // Payloads that look like segments must not be read as such; 0x01 and the
  // restart markers carry no length in the format but are skipped by one.
  Bytes app0 = Segment(0xE0, {0xFF, 0xDD, 0x00, 0x04, 0x00, 0x01});
  Bytes app1 = Segment(0xE1, Bytes(300, 0xDD));
  Bytes tem = {0xFF, 0x01, 0x00, 0x02};
  Bytes rst = {0xFF, 0xD3, 0x00, 0x03, 0xDD};
  OpenState state(Cat({StartOfImage(), app0, app1, tem, rst, RestartInterval(9), EndOfImage()}));
  RunMarkerLoop(*state);
  EXPECT_EQ(state->scan.restartInterval, 9);
}

TEST_F(JpegMarkerLoop, StopsAtEndOfImageAndAtTheScanHeader) {
  OpenState ended(Cat({StartOfImage(), EndOfImage(), RestartInterval(5)}));
  RunMarkerLoop(*ended);
  EXPECT_EQ(ended->scan.restartInterval, 0);

  OpenState scanned(
      Cat({StartOfImage(), ScanHeader({{1, 2}, {3, 0}}), {0x5A}, RestartInterval(5)}));
  RunMarkerLoop(*scanned);
  EXPECT_EQ(scanned->scan.componentCount, 2);
  EXPECT_EQ(scanned->scan.dcTableOf[1], 1);
  EXPECT_EQ(scanned->scan.acTableOf[1], 2);
  EXPECT_EQ(scanned->scan.dcTableOf[2], 3);
  EXPECT_EQ(scanned->scan.acTableOf[2], 0);
  // The position stands on the first byte of the entropy-coded data.
  EXPECT_EQ(ReadJpegByte(scanned->stream), 0x5A);
  EXPECT_EQ(scanned->scan.restartInterval, 0);
}

TEST_F(JpegMarkerLoop, OneHuffmanSegmentFillsBothOfItsTables) {
  const Bytes dht = Segment(0xC4, Cat({HuffmanTable(0x00, kDcCounts, DcSymbols()),
                                       HuffmanTable(0x13, {0, 2, 1}, {0x01, 0xF0, 0x22})}));
  OpenState state(Cat({StartOfImage(), dht, EndOfImage()}));
  RunMarkerLoop(*state);
  const HuffmanEntry* dc = state->tables.huffmanTables[0][0];
  EXPECT_EQ(dc[0].length, 2);
  EXPECT_EQ(dc[11].length, 9);
  const HuffmanEntry* ac = state->tables.huffmanTables[1][3];
  EXPECT_EQ(ac[0x01].length, 2);
  EXPECT_EQ(ac[0x01].code, 0b00);
  EXPECT_EQ(ac[0xF0].code, 0b01);
  EXPECT_EQ(ac[0x22].length, 3);
  EXPECT_EQ(ac[0x22].code, 0b100);
  // The counts are those of the last table read.
  EXPECT_EQ(state->tables.huffmanCounts[2], 2);
}

TEST_F(JpegMarkerLoop, OneQuantisationSegmentHoldsAn8BitAndA16BitTable) {
  std::array<uint16_t, 64> narrow;
  std::array<uint16_t, 64> wide;
  for (int k = 0; k < 64; ++k) {
    narrow[k] = static_cast<uint16_t>(k + 1);
    wide[k] = static_cast<uint16_t>(1000 * k + 255);
  }
  const Bytes dqt = Segment(0xDB, Cat({QuantTable(2, narrow), QuantTable(1, wide, true)}));
  OpenState state(Cat({StartOfImage(), dqt, EndOfImage()}));
  RunMarkerLoop(*state);
  for (int k = 0; k < 64; ++k) {
    EXPECT_EQ(state->tables.quantTables[2][k], narrow[k]) << k;
    EXPECT_EQ(state->tables.quantTables[1][k], wide[k]) << k;
  }
}

TEST_F(JpegMarkerLoop, FrameHeaderOfEveryKindIsReadAlike) {
  for (uint8_t marker :
       {0xC0, 0xC1, 0xC2, 0xC3, 0xC5, 0xC6, 0xC7, 0xC9, 0xCA, 0xCB, 0xCD, 0xCE, 0xCF}) {
    OpenState state(
        Cat({StartOfImage(), FrameHeader(300, 200, {{2, 1, 0}, {1, 2, 1}, {1, 1, 3}}, marker),
             EndOfImage()}));
    RunMarkerLoop(*state);
    EXPECT_EQ(state->frame.frameWidth, 300) << int{marker};
    EXPECT_EQ(state->frame.frameHeight, 200);
    EXPECT_EQ(state->frame.componentCount, 3);
    EXPECT_EQ(state->frame.limited[1].h, 2);
    EXPECT_EQ(state->frame.limited[1].v, 1);
    EXPECT_EQ(state->frame.limited[2].h, 1);
    EXPECT_EQ(state->frame.limited[2].v, 2);
    EXPECT_EQ(state->frame.limited[2].quantTable, 1);
    EXPECT_EQ(state->frame.limited[3].quantTable, 3);
  }
  // 0xC8 and 0xCC are no frame headers.
  for (uint8_t marker : {0xC8, 0xCC}) {
    OpenState state(
        Cat({StartOfImage(), FrameHeader(300, 200, {{1, 1, 0}}, marker), EndOfImage()}));
    RunMarkerLoop(*state);
    EXPECT_EQ(state->frame.frameWidth, 0) << int{marker};
  }
}

TEST_F(JpegMarkerLoop, ASecondHuffmanDefinitionReplacesOnlyItsOwnSymbols) {
  const Bytes first = Segment(0xC4, HuffmanTable(0x10, {0, 3}, {0x00, 0x01, 0x02}));
  const Bytes second = Segment(0xC4, HuffmanTable(0x10, {1}, {0x02}));
  OpenState state(Cat({StartOfImage(), first, second, EndOfImage()}));
  RunMarkerLoop(*state);
  const HuffmanEntry* ac = state->tables.huffmanTables[1][0];
  EXPECT_EQ(ac[0x00].length, 2);
  EXPECT_EQ(ac[0x00].code, 0b00);
  EXPECT_EQ(ac[0x01].code, 0b01);
  EXPECT_EQ(ac[0x02].length, 1);
  EXPECT_EQ(ac[0x02].code, 0b0);
}

// --- Values beyond the decoder's limits -------------------------------------------------

TEST_F(JpegMarkerLoop, FrameValuesBeyondTheLimitsAreBroughtIntoThem) {
  // Five components, factors 0 and 3, quantisation table 5: four components
  // are read, factors become 1 and 2, the table number keeps its low two bits.
  OpenState state(Cat({StartOfImage(),
                       FrameHeader(64, 64, {{0, 3, 5}, {1, 1, 1}, {4, 0, 2}, {2, 2, 3}, {2, 2, 2}}),
                       RestartInterval(3), EndOfImage()}));
  RunMarkerLoop(*state);
  EXPECT_EQ(state->frame.componentCount, 4);
  EXPECT_EQ(state->frame.limited[1].h, 1);
  EXPECT_EQ(state->frame.limited[1].v, 2);
  EXPECT_EQ(state->frame.limited[1].quantTable, 1);
  EXPECT_EQ(state->frame.limited[3].h, 2);
  EXPECT_EQ(state->frame.limited[3].v, 1);
  EXPECT_EQ(state->frame.limited[4].quantTable, 3);
  EXPECT_EQ(state->scan.restartInterval, 3);  // the segment after is still found
}

TEST_F(JpegMarkerLoop, ScanValuesBeyondTheLimitsAreBroughtIntoThem) {
  Bytes payload = {4, 1, 0x57, 2, 0x44, 3, 0x11, 4, 0x22, 0, 63, 0};
  OpenState state(Cat({StartOfImage(), Segment(0xDA, payload), {0x99}}));
  RunMarkerLoop(*state);
  EXPECT_EQ(state->scan.componentCount, 3);  // three DC predictors
  EXPECT_EQ(state->scan.dcTableOf[1], 1);
  EXPECT_EQ(state->scan.acTableOf[1], 3);
  EXPECT_EQ(state->scan.dcTableOf[2], 0);
  EXPECT_EQ(state->scan.acTableOf[2], 0);
  EXPECT_EQ(state->scan.dcTableOf[4], 0);  // never written
  EXPECT_EQ(ReadJpegByte(state->stream), 0x99);
}

TEST_F(JpegMarkerLoop, TablesWithoutRoomAreReadAndDropped) {
  // Quantisation table 4, Huffman class 2 and Huffman table 4 have no place;
  // the tables after them in the same segment still land where they belong.
  const Bytes dqt = Segment(0xDB, Cat({QuantTable(4, FlatQuant(9)), QuantTable(0, FlatQuant(3))}));
  const Bytes dht =
      Segment(0xC4, Cat({HuffmanTable(0x20, {1}, {0x05}), HuffmanTable(0x04, {1}, {0x06}),
                         HuffmanTable(0x11, {1}, {0x07})}));
  OpenState state(Cat({StartOfImage(), dqt, dht, EndOfImage()}));
  RunMarkerLoop(*state);
  for (int table = 0; table < 4; ++table)
    for (int k = 0; k < 64; ++k) EXPECT_EQ(state->tables.quantTables[table][k], table == 0 ? 3 : 0);
  int entries = 0;
  for (auto& byClass : state->tables.huffmanTables)
    for (auto& table : byClass)
      for (HuffmanEntry entry : table) entries += entry.length != 0;
  EXPECT_EQ(entries, 1);
  EXPECT_EQ(state->tables.huffmanTables[1][1][0x07].length, 1);
}

TEST_F(JpegMarkerLoop, LengthsBelowTwoCountAsAnEmptySegment) {
  for (uint8_t length : {0, 1}) {
    // The next segment starts right behind the length field.
    OpenState state(
        Cat({StartOfImage(), {0xFF, 0xE5, 0x00, length}, RestartInterval(4), EndOfImage()}));
    RunMarkerLoop(*state);
    EXPECT_EQ(state->scan.restartInterval, 4) << int{length};
  }
}

TEST_F(JpegMarkerLoop, SegmentsCutOffByTheEndOfTheFileEndTheLoop) {
  // A Huffman segment that claims 65535 bytes, in a file of a few. Tables of
  // zeros read past the end take 17 bytes each, which steps the 16-bit count
  // of bytes read over 65533-65535 and round to 0: the table loop must stop at
  // the end of the file instead.
  OpenState state(Cat(
      {StartOfImage(), {0xFF, 0xC4, 0xFF, 0xFF, 0x00, 0x00, 0x02}, Bytes(15, 0), {0x00, 0x01}}));
  RunMarkerLoop(*state);
  EXPECT_TRUE(AtJpegFileEnd(state->stream));
}

// --- Fit to window --------------------------------------------------------------------

struct FitCase {
  uint16_t width;
  uint16_t height;
  double scale;
  double offsetX;
  double offsetY;
  int16_t firstX, firstY, lastX, lastY;
};

TEST_F(JpegMarkerLoop, FitsThePictureIntoTheWindow) {
  const FitCase cases[] = {
      // Fits: scale 1, centred; the half pixel is truncated away.
      {100, 50, 1.0, 349.5, 274.5, 349, 274, 448, 323},
      // Shrunk to fit 799 x 599, the larger coordinates, keeping the aspect.
      {800, 600, 599.0 / 600, 1.0 / 6, 0.0, 0, 0, 797, 598},
      {1600, 1200, 599.0 / 1200, 1.0 / 6, 0.0, 0, 0, 798, 598},
      {2000, 100, 799.0 / 2000, 0.0, 279.525, 0, 279, 798, 319},
      {799, 599, 1.0, 0.0, 0.0, 0, 0, 798, 598},
  };
  for (const FitCase& c : cases) {
    OpenState state(
        Cat({StartOfImage(), FrameHeader(c.width, c.height, {{1, 1, 0}}), EndOfImage()}));
    RunMarkerLoop(*state);
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    EXPECT_NEAR(state->placement.drawScale, c.scale, 1e-12);
    EXPECT_NEAR(state->placement.drawOffsetX, c.offsetX, 1e-9);
    EXPECT_NEAR(state->placement.drawOffsetY, c.offsetY, 1e-9);
    EXPECT_EQ(PlaceColumn(state->placement, 0), c.firstX);
    EXPECT_EQ(PlaceRow(state->placement, 0), c.firstY);
    EXPECT_EQ(PlaceColumn(state->placement, c.width - 1), c.lastX);
    EXPECT_EQ(PlaceRow(state->placement, c.height - 1), c.lastY);
  }
}

// Column 700 of an 800-wide picture lies within 1e-14 of window column 699:
// extended precision puts it on 698, where double arithmetic gives 699 and
// leaves window column 698 to column 699 alone. The same holds for the other
// 4:3 sizes.
TEST_F(JpegMarkerLoop, PlacesPixelsInExtendedPrecision) {
  const struct {
    uint16_t width, height;
    int32_t column;
  } cases[] = {{800, 600, 700}, {1024, 768, 896}, {1600, 1200, 1400}, {2048, 1536, 1792}};
  for (const auto& c : cases) {
    OpenState state(
        Cat({StartOfImage(), FrameHeader(c.width, c.height, {{1, 1, 0}}), EndOfImage()}));
    RunMarkerLoop(*state);
    EXPECT_EQ(PlaceColumn(state->placement, c.column), 698) << c.width;
    EXPECT_EQ(PlaceColumn(state->placement, c.column + 1), 699) << c.width;
  }
}

TEST_F(JpegMarkerLoop, PictureLandsCentredInTheWindow) {
  DcPicture picture{100, 50, {{1, 1, 0}}, 0, true, [](int, int, int) { return 200; }};
  DrawJpegFile(WriteTestFile(DcPictureFile(picture)).c_str(), kPicturePage, {});
  int minX = 9999, minY = 9999, maxX = -1, maxY = -1, count = 0;
  for (const std::string& line : TraceOf("PlotPixel")) {
    int x, y;
    ASSERT_EQ(std::sscanf(line.c_str(), "PlotPixel %d %d", &x, &y), 2);
    minX = std::min(minX, x), maxX = std::max(maxX, x);
    minY = std::min(minY, y), maxY = std::max(maxY, y);
    ++count;
  }
  EXPECT_EQ(count, 100 * 50);
  EXPECT_EQ(minX, 349);
  EXPECT_EQ(minY, 274);
  EXPECT_EQ(maxX, 448);
  EXPECT_EQ(maxY, 323);
}

// --- Comment --------------------------------------------------------------------------

Bytes CommentFile(const Bytes& comment) {
  return Cat({StartOfImage(), Segment(0xFE, comment), EndOfImage()});
}

TEST_F(JpegMarkerLoop, CommentFillsLinesOf99CharactersOnTheOtherPage) {
  Bytes comment;
  for (int i = 0; i < 150; ++i) comment.push_back(static_cast<uint8_t>('A' + i % 26));
  DrawJpegFile(WriteTestFile(CommentFile(comment)).c_str(), kPicturePage, {});
  std::vector<std::string> trace;
  for (const std::string& line : TraceLines())
    if (line.rfind("KeyWaiting", 0) != 0) trace.push_back(line);
  ASSERT_GE(trace.size(), 4u);
  EXPECT_EQ(trace[0], "SetDrawPage 1");
  EXPECT_EQ(trace[1], "ClearGraphWindow");
  EXPECT_EQ(trace.back(), "SetDrawPage 0");
  std::vector<std::string> texts;
  for (const std::string& line : trace)
    if (line.rfind("DrawText", 0) == 0) texts.push_back(line);
  ASSERT_EQ(texts.size(), 150u);
  EXPECT_EQ(texts[0], "DrawText 0 20 A");
  EXPECT_EQ(texts[98], "DrawText 784 20 U");
  EXPECT_EQ(texts[99], "DrawText 0 32 V");
  EXPECT_EQ(texts[149], "DrawText 400 32 T");
}

TEST_F(JpegMarkerLoop, CommentGoesToPageZeroWhenPageOneIsCurrent) {
  const int16_t currentPage = 1;
  DrawJpegFile(WriteTestFile(CommentFile({'M', 'M', 'M', 'M'})).c_str(), currentPage, {});
  bool drawnOnPageZero = false;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) drawnOnPageZero |= GraphPagePixel(0, x, y) != 0;
  EXPECT_TRUE(drawnOnPageZero);
  EXPECT_EQ(TraceOf("SetDrawPage"), (std::vector<std::string>{"SetDrawPage 0", "SetDrawPage 1"}));
}

TEST_F(JpegMarkerLoop, CommentFilterReplacesBytesOutside32To122) {
  const Bytes comment = {10, 200, 31, 32, 122, 123, 'a'};
  struct {
    bool keep;
    Bytes drawn;
  } cases[] = {{true, {10, 200, 31, 32, 122, 123, 'a'}}, {false, {32, 32, 32, 32, 122, 32, 'a'}}};
  for (const auto& c : cases) {
    SetUp();
    JpegDrawOptions options;
    options.keepCommentBytes = c.keep;
    DrawJpegFile(WriteTestFile(CommentFile(comment)).c_str(), kPicturePage, options);
    // The trace holds the text's bytes as they are, a line feed included.
    std::string expected;
    for (size_t i = 0; i < c.drawn.size(); ++i)
      expected += "DrawText " + std::to_string(i * 8) + " 20 " + char(c.drawn[i]) + "\n";
    EXPECT_NE(TraceText().find(expected), std::string::npos) << "keep " << c.keep;
  }
}

TEST_F(JpegMarkerLoop, EveryCommentClearsTheCommentPageAndAFileWithoutOneLeavesIt) {
  DrawJpegFile(WriteTestFile(Cat({StartOfImage(), Segment(0xFE, {'X', 'X'}), Segment(0xFE, {'Y'}),
                                  EndOfImage()}))
                   .c_str(),
               kPicturePage, {});
  EXPECT_EQ(TraceOf("ClearGraphWindow").size(), 2u);
  SetUp();
  DrawJpegFile(WriteTestFile(CommentFile({'W', 'W', 'W'})).c_str(), kPicturePage, {});
  DrawJpegFile(WriteTestFile(Cat({StartOfImage(), EndOfImage()})).c_str(), kPicturePage, {});
  bool stillThere = false;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 30; ++x) stillThere |= GraphPagePixel(1, x, y) != 0;
  EXPECT_TRUE(stillThere);
}

TEST_F(JpegMarkerLoop, CommentCutOffByTheEndOfTheFileDrawsOnlyItsBytes) {
  DrawJpegFile(
      WriteTestFile(Cat({StartOfImage(), {0xFF, 0xFE, 0x03, 0xE8, 'a', 'b', 'c'}})).c_str(),
      kPicturePage, {});
  EXPECT_EQ(TraceOf("DrawText").size(), 3u);
}

// --- Files that cannot be read ---------------------------------------------------------

TEST_F(JpegMarkerLoop, FilesThatCannotBeReadDrawNothingAndStillWait) {
  static int waits;
  JpegDrawOptions options;
  options.pictureWaitLoop = [](void*) { ++waits; };
  const std::string folder = std::filesystem::path(WriteTestFile({})).parent_path().string();
  const std::string empty = WriteTestFile({});
  const char* names[] = {"", nullptr, "no-such-folder/no-such-file.jpg", folder.c_str(),
                         empty.c_str()};
  waits = 0;
  for (const char* name : names) DrawJpegFile(name, kPicturePage, options);
  EXPECT_EQ(waits, 5);
  for (const std::string& line : TraceLines()) {
    EXPECT_EQ(line.find("PlotPixel"), std::string::npos) << line;
    EXPECT_EQ(line.find("SetDrawPage"), std::string::npos) << line;
  }
}

TEST_F(JpegMarkerLoop, OnlyTheFirst255CharactersOfTheNameCount) {
  const std::string path = WriteTestFile(CommentFile({'N'}));
  ASSERT_LT(path.size(), 255u);
  // Repeated slashes name the same file.
  const std::string padded = std::string(255 - path.size(), '/') + path;
  DrawJpegFile((padded + ".not-part-of-the-name").c_str(), kPicturePage, {});
  EXPECT_EQ(TraceOf("DrawText").size(), 1u);
}

TEST_F(JpegMarkerLoop, HeadersWithoutDataDrawNothing) {
  // A frame and a scan header, and then the file ends: there is no MCU to draw.
  DrawJpegFile(
      WriteTestFile(Cat({StartOfImage(), FrameHeader(16, 16, {{1, 1, 0}}), ScanHeader({{0, 0}})}))
          .c_str(),
      kPicturePage, {});
  EXPECT_TRUE(TraceOf("PlotPixel").empty());
}

}  // namespace
