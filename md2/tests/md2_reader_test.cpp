/*
 * Checks the model reader against MD2 bytes built in memory: each file test lays out a model,
 * patches or cuts its bytes where needed, writes it to a temporary folder, opens it and compares
 * the records read back. The reader keeps one open file for the whole program, so a read gets its
 * bytes from the model opened last, and the fixture closes it after each test. Many tests start
 * from a record with known content, because a read that finds too few bytes must leave the rest as
 * it was. The frame position and vertex decoding tests are pure arithmetic and need no file.
 */
#include "md2/md2_reader.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <ostream>
#include <string>

#include "md2/tests/md2_test_file.h"

namespace {

// Two frames of three vertices and two triangles, every value distinct.
TestModel TwoFrameModel() {
  // The offsets used further down follow from this layout: triangles at 68 and 80, frame 0 at 68 +
  // 2 * 12 = 92, frame 1 at 92 + 40 + 3 * 4 = 144, and the end of the file at 196. Changing the
  // number of triangles, vertices or frames moves them and breaks the expectations written as
  // plain numbers.
  return {
      {{0, 1, 2}, {2, 1, 0}},
      {{{0.5f, 0.25f, 2.0f}, {-5.0f, 1.0f, 3.0f}, {{10, 200, 0, 1}, {1, 2, 3, 4}, {5, 6, 7, 8}}},
       {{1.0f, 1.0f, 1.0f},
        {0.0f, 0.0f, 0.0f},
        {{9, 10, 11, 12}, {13, 14, 15, 16}, {255, 255, 255, 17}}}}};
}

// The header's 17 fields in file order, as a plain array (the record has no padding).
std::array<int32_t, 17> Fields(const Md2Header& header) {
  // The copy below takes the record's memory as 17 consecutive integers, so a field added to the
  // header must stop the build here.
  static_assert(sizeof(Md2Header) == 68);
  std::array<int32_t, 17> fields;
  std::memcpy(fields.data(), &header, sizeof header);
  return fields;
}

using ModelReaderTest = ModelFileTest;

// Adding i changes only the lowest byte (0xC4 up to 0xD4, with no carry), so each field has its
// own value and two swapped fields would fail the comparison.
TEST_F(ModelReaderTest, HeaderFieldsAreLittleEndianInFileOrder) {
  Bytes bytes;
  std::array<int32_t, 17> expected;
  for (int i = 0; i < 17; ++i) {
    // Negative values with four different bytes show both byte order and sign.
    expected[i] = static_cast<int32_t>(0xF1E2D3C4u + static_cast<uint32_t>(i));
    PutInt32(bytes, expected[i]);
  }
  EXPECT_EQ(Fields(OpenBytes(bytes)), expected);
}

// Reads the second triangle and the second frame, since record 0 would come out right even with a
// wrong record size.
TEST_F(ModelReaderTest, ReadsTrianglesFramesAndVerticesAtTheirPositions) {
  const Md2Header header = OpenBytes(ModelBytes(TwoFrameModel()));
  Md2Triangle triangle{};
  md2::ReadTriangle(header, 1, triangle);
  EXPECT_EQ(triangle.vertexIndex[0], 2);
  EXPECT_EQ(triangle.vertexIndex[1], 1);
  EXPECT_EQ(triangle.vertexIndex[2], 0);

  Md2FrameHeader frameHeader{};
  // 92 + 1 * (40 + 4 * 3) = 144.
  const int32_t position = md2::FramePosition(header, 1);
  md2::ReadFrameHeader(position, frameHeader);
  EXPECT_EQ(frameHeader.scale[0], 1.0f);
  EXPECT_EQ(frameHeader.translate[2], 0.0f);
  EXPECT_EQ(std::string(frameHeader.name, 16), "frame-name-16chr");

  Md2PackedVertex vertex{};
  // The index comes from the triangle just read, as a viewer would look up a corner: vertex 1 lies
  // at 144 + 40 + 4 = 188.
  md2::ReadPackedVertex(position, triangle.vertexIndex[1], vertex);
  EXPECT_EQ(vertex.x, 13);
  EXPECT_EQ(vertex.y, 14);
  EXPECT_EQ(vertex.z, 15);
  EXPECT_EQ(vertex.normalIndex, 16);
}

// Patches the first two indices of triangle 0 in place; an unsigned reading would give 65534 and
// 32768.
TEST_F(ModelReaderTest, VertexIndicesAreSigned16Bit) {
  Bytes bytes = ModelBytes(TwoFrameModel());
  const size_t triangle0 = 68;
  bytes[triangle0] = 0xFE;  // index 0: 0xFFFE
  bytes[triangle0 + 1] = 0xFF;
  bytes[triangle0 + 2] = 0x00;  // index 1: 0x8000
  bytes[triangle0 + 3] = 0x80;
  const Md2Header header = OpenBytes(bytes);
  Md2Triangle triangle{};
  md2::ReadTriangle(header, 0, triangle);
  EXPECT_EQ(triangle.vertexIndex[0], -2);
  EXPECT_EQ(triangle.vertexIndex[1], -32768);
}

TEST_F(ModelReaderTest, FrameSizeFieldIsIgnored) {
  Bytes bytes = ModelBytes(TwoFrameModel());
  // A reader that trusted this field would look for frame 1 at 92 + 12345, far past the end, and
  // the scale would stay 0.
  StoreInt32(bytes, kFrameSizeAt, 12345);
  const Md2Header header = OpenBytes(bytes);
  Md2FrameHeader frameHeader{};
  md2::ReadFrameHeader(md2::FramePosition(header, 1), frameHeader);
  EXPECT_EQ(frameHeader.scale[1], 1.0f);  // frame 1, found from vertexCount alone
}

// Reads two files into the same header without clearing it between them, so what the second file
// lacks must still show the first file's values.
TEST_F(ModelReaderTest, ShortFileKeepsTheMissingHeaderBytes) {
  Bytes full;
  // The factor stays between 1 and 7, which keeps the product within a signed 32-bit integer (at
  // most 0x77777777).
  for (int i = 0; i < 17; ++i) PutInt32(full, 0x11111111 * (i % 7 + 1));
  Md2Header header{};
  md2::OpenModelFile(WriteFile("full.md2", full).c_str());
  md2::ReadModelHeader(header);
  const std::array<int32_t, 17> before = Fields(header);

  // 30 bytes: seven whole fields and half of the eighth.
  const Bytes shortFile(30, 0xAB);
  // Opening must also drop the blocks kept from the full file: the new descriptor can get the same
  // number as the old one, and stale blocks would then supply all 68 bytes.
  md2::OpenModelFile(WriteFile("short.md2", shortFile).c_str());
  md2::ReadModelHeader(header);
  const std::array<int32_t, 17> after = Fields(header);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(after[i], static_cast<int32_t>(0xABABABABu)) << i;
  // The file supplies the two low bytes, as the field is little-endian: 0x11111111 becomes
  // 0x1111ABAB.
  EXPECT_EQ(static_cast<uint32_t>(after[7]),
            (static_cast<uint32_t>(before[7]) & 0xFFFF0000u) | 0xABABu);
  for (int i = 8; i < 17; ++i) EXPECT_EQ(after[i], before[i]) << i;
}

TEST_F(ModelReaderTest, MissingFileLeavesRecordsAndALaterOpenStillWorks) {
  const Bytes bytes = ModelBytes(TwoFrameModel());
  const Md2Header loaded = OpenBytes(bytes);
  Md2Header header = loaded;
  Md2Triangle triangle{{7, 8, 9}, {1, 2, 3}};

  // Only "unused" is created; the path with the suffix names a file that does not exist, so the
  // open fails.
  md2::OpenModelFile(WriteFile("unused", {}).append("-missing").c_str());
  md2::ReadModelHeader(header);
  // Uses the offsets of the header loaded earlier, so the position itself is valid and only the
  // lack of an open file keeps the triangle unchanged.
  md2::ReadTriangle(loaded, 0, triangle);
  EXPECT_EQ(Fields(header), Fields(loaded));
  EXPECT_EQ(triangle.vertexIndex[0], 7);
  EXPECT_EQ(triangle.texCoordIndex[2], 3);

  md2::OpenModelFile(WriteFile("again.md2", bytes).c_str());
  md2::ReadTriangle(loaded, 0, triangle);
  EXPECT_EQ(triangle.vertexIndex[0], 0);
}

// The header still holds the first model's vertex count of 3, so 77 can only come from the second
// file.
TEST_F(ModelReaderTest, OpeningAnotherModelReadsTheNewFile) {
  Md2Header first = OpenBytes(ModelBytes(TwoFrameModel()));
  md2::CloseModelFile();
  Bytes other = ModelBytes(TwoFrameModel());
  StoreInt32(other, kVertexCountAt, 77);
  md2::OpenModelFile(WriteFile("other.md2", other).c_str());
  md2::ReadModelHeader(first);
  EXPECT_EQ(first.vertexCount, 77);
}

TEST_F(ModelReaderTest, NameIsCutTo255Characters) {
  // The fixture keeps its folder private, so a throwaway file is written to learn the folder's
  // path.
  const std::string folder = std::filesystem::path(WriteFile("probe", {})).parent_path().string();
  // The 1 is for the separator: folder, slash and file name together make exactly 255 characters.
  const size_t baseLength = 255 - folder.size() - 1;
  const std::string path = WriteFile(std::string(baseLength, 'm'), ModelBytes(TwoFrameModel()));
  ASSERT_EQ(path.size(), 255u);
  // No file has this longer name, so the header is filled only if the reader drops everything
  // after character 255.
  md2::OpenModelFile((path + ".ignored").c_str());
  Md2Header header{};
  md2::ReadModelHeader(header);
  EXPECT_EQ(header.vertexCount, 3);
}

TEST_F(ModelReaderTest, RecordPastTheEndIsFilledAsFarAsTheFileGoes) {
  Bytes bytes = ModelBytes(TwoFrameModel());
  // Triangle 0 starts five bytes before the end of the file.
  StoreInt32(bytes, kTriangleOffsetAt, static_cast<int32_t>(bytes.size()) - 5);
  const Md2Header header = OpenBytes(bytes);
  // These are 16, 255, 255, 255, 17: the last byte of frame 1's vertex 1 and the whole of vertex
  // 2.
  const Bytes tail(bytes.end() - 5, bytes.end());

  // Each index starts with a different pattern, so it shows which bytes were overwritten: five
  // bytes fill two indices and the low half of the third, which becomes 0x3311.
  Md2Triangle triangle{{0x1111, 0x2222, 0x3333}, {0x4444, 0x5555, 0x6666}};
  md2::ReadTriangle(header, 0, triangle);
  EXPECT_EQ(triangle.vertexIndex[0], static_cast<int16_t>(tail[0] | tail[1] << 8));
  EXPECT_EQ(triangle.vertexIndex[1], static_cast<int16_t>(tail[2] | tail[3] << 8));
  EXPECT_EQ(triangle.vertexIndex[2], 0x3300 | tail[4]);  // low byte from the file only
  EXPECT_EQ(triangle.texCoordIndex[0], 0x4444);

  // Triangle 1 would start at 191 + 12 = 203 in a file of 196 bytes.
  md2::ReadTriangle(header, 1, triangle);  // wholly past the end
  EXPECT_EQ(triangle.vertexIndex[2], 0x3300 | tail[4]);
}

// The same record is reused for three reads, so each expectation depends on the reads before it
// and their order matters.
TEST_F(ModelReaderTest, PackedVertexBeyondTheEndKeepsTheBytesReadIntoItLast) {
  Bytes bytes = ModelBytes(TwoFrameModel());
  bytes.resize(bytes.size() - 2);  // the file now ends two bytes into vertex 2 of frame 1
  const Md2Header header = OpenBytes(bytes);
  const int32_t frame1 = md2::FramePosition(header, 1);

  Md2PackedVertex vertex{};
  md2::ReadPackedVertex(frame1, 0, vertex);
  // Vertex 3 would start at 144 + 40 + 12 = 196, past the new end at 194, so vertex 0's bytes 9,
  // 10, 11, 12 remain.
  md2::ReadPackedVertex(frame1, 3, vertex);
  EXPECT_EQ(vertex.x, 9);
  EXPECT_EQ(vertex.normalIndex, 12);

  // Vertex 2 starts at 192 and has two bytes left; z and the normal index still come from vertex
  // 0.
  md2::ReadPackedVertex(frame1, 2, vertex);  // partly there
  EXPECT_EQ(vertex.x, 255);
  EXPECT_EQ(vertex.y, 255);
  EXPECT_EQ(vertex.z, 11);
  EXPECT_EQ(vertex.normalIndex, 12);
}

// A bad index or offset only changes which bytes are read: whatever lies at the
// position, or nothing at all when the position is negative or past the end.
struct BadPositionCase {
  const char* what;
  // Written into the header when it differs from the model's real offset of 92.
  int32_t frameOffset;
  int32_t frame;
  int32_t index;
  std::array<uint8_t, 4> expected;  // the vertex starts as {1, 2, 3, 4}
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure;
// without it the parameter would appear as raw bytes.
void PrintTo(const BadPositionCase& c, std::ostream* out) {
  *out << c.what;
}

// Combines the temporary folder and file helpers with a parameter, as these cases read from a real
// file.
class BadPositionTest : public ModelFileTest,
                        public testing::WithParamInterface<BadPositionCase> {};

TEST_P(BadPositionTest, ReadsWhatLiesThereOrNothing) {
  const BadPositionCase& c = GetParam();
  Bytes bytes = ModelBytes(TwoFrameModel());
  const int32_t realFrameOffset = 68 + 2 * 12;
  if (c.frameOffset != realFrameOffset) StoreInt32(bytes, kFrameOffsetAt, c.frameOffset);
  const Md2Header header = OpenBytes(bytes);
  Md2PackedVertex vertex{1, 2, 3, 4};
  // Position is frameOffset + 52 * frame + 40 + 4 * index, wrapped. Index 3 of frame 0 gives 92 +
  // 40 + 12 = 144, the head of frame 1; index -1 gives 128, the last four characters of the name.
  // In the last case 4 * index wraps to INT32_MIN + 92, and the two INT32_MIN cancel, which leaves
  // 132, the first vertex of frame 0.
  md2::ReadPackedVertex(md2::FramePosition(header, c.frame), c.index, vertex);
  EXPECT_EQ((std::array<uint8_t, 4>{vertex.x, vertex.y, vertex.z, vertex.normalIndex}), c.expected);
}

// Frame 1's head begins with scale 1.0f (bytes 00 00 80 3F); frame 0's name ends "6chr".
INSTANTIATE_TEST_SUITE_P(
    Positions, BadPositionTest,
    testing::Values(
        BadPositionCase{"IndexAtVertexCount", 92, 0, 3, {0x00, 0x00, 0x80, 0x3F}},
        BadPositionCase{"NegativeIndex", 92, 0, -1, {'6', 'c', 'h', 'r'}},
        BadPositionCase{"IndexBeforeTheFile", 92, 0, -1000, {1, 2, 3, 4}},
        BadPositionCase{"IndexPastTheEnd", 92, 0, 32767, {1, 2, 3, 4}},
        BadPositionCase{"FramePastTheEnd", 92, 1000, 0, {1, 2, 3, 4}},
        BadPositionCase{"HugeOffset", INT32_MAX - 40, 0, 0, {1, 2, 3, 4}},
        BadPositionCase{"HugeOffsetWrapsNegative", INT32_MAX, 1, 0, {1, 2, 3, 4}},
        BadPositionCase{"NegativeOffset", INT32_MIN, 0, 0, {1, 2, 3, 4}},
        BadPositionCase{
            "OffsetWrapsBackToTheFile", INT32_MIN, 0, INT32_MIN / 4 + 23, {10, 200, 0, 1}}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(ModelReaderTest, HugeTriangleIndexWrapsInsteadOfOverflowing) {
  const Md2Header header = OpenBytes(ModelBytes(TwoFrameModel()));
  Md2Triangle triangle{{5, 5, 5}, {5, 5, 5}};
  md2::ReadTriangle(header, INT32_MAX, triangle);  // 68 + 12 * INT32_MAX wraps to 56
  EXPECT_EQ(triangle.vertexIndex[0], 68 + 24);     // low half of frameOffset at byte 56
  // The position is -4. Eight of the twelve bytes would fall inside the file, yet a negative start
  // supplies nothing, so the value from the previous read stays.
  md2::ReadTriangle(header, -6, triangle);         // 68 - 72 is before the file
  EXPECT_EQ(triangle.vertexIndex[0], 68 + 24);
}

struct FramePositionCase {
  const char* what;
  int32_t frameOffset;
  int32_t vertexCount;
  int32_t frame;
  int32_t expected;
};

void PrintTo(const FramePositionCase& c, std::ostream* out) {
  *out << c.what;
}

// Needs no file fixture, because FramePosition computes from the header alone.
class FramePositionTest : public testing::TestWithParam<FramePositionCase> {};

TEST_P(FramePositionTest, Wraps32Bit) {
  const FramePositionCase& c = GetParam();
  Md2Header header{};
  header.frameOffset = c.frameOffset;
  header.vertexCount = c.vertexCount;
  // A value that fits none of the cases, so using the field would change the result for any frame
  // but 0.
  header.frameSize = 999;
  EXPECT_EQ(md2::FramePosition(header, c.frame), c.expected);
}

// ThirdFrame is 100 + 2 * 52 = 204. In FrameSizeOverflows, 4 * INT32_MAX wraps to -4, which makes
// the frame size 36. In ProductOverflows, 1000 * 4000040 = 4000040000 wraps to -294927296, and
// adding 16 gives the expected value.
INSTANTIATE_TEST_SUITE_P(
    Positions, FramePositionTest,
    testing::Values(FramePositionCase{"FirstFrame", 100, 3, 0, 100},
                    FramePositionCase{"ThirdFrame", 100, 3, 2, 204},
                    FramePositionCase{"NoVertices", 0, 0, 5, 200},
                    FramePositionCase{"NegativeFrame", 0, 3, -1, -52},
                    FramePositionCase{"OffsetOverflows", INT32_MAX, 0, 1, INT32_MIN + 39},
                    FramePositionCase{"FrameSizeOverflows", 0, INT32_MAX, 1, 36},
                    FramePositionCase{"ProductOverflows", 16, 1000000, 1000, -294927280}),
    [](const auto& info) { return std::string(info.param.what); });

struct DecodeCase {
  const char* what;
  std::array<uint8_t, 3> bytes;
  std::array<float, 3> scale;
  std::array<float, 3> translate;
  std::array<double, 3> expected;
};

void PrintTo(const DecodeCase& c, std::ostream* out) {
  *out << c.what;
}

class DecodeVertexTest : public testing::TestWithParam<DecodeCase> {};

// Compares exactly, without a tolerance, because the expected values hold only if the sum is made
// in double; a tolerance could hide rounding to float.
TEST_P(DecodeVertexTest, ByteTimesScalePlusTranslate) {
  const DecodeCase& c = GetParam();
  const Md2PackedVertex vertex{c.bytes[0], c.bytes[1], c.bytes[2], 0};
  Md2FrameHeader frameHeader{};
  for (int j = 0; j < 3; ++j) {
    frameHeader.scale[j] = c.scale[j];
    frameHeader.translate[j] = c.translate[j];
  }
  const ModelPoint point = md2::DecodeVertex(vertex, frameHeader);
  EXPECT_EQ(point.x, c.expected[0]);
  EXPECT_EQ(point.y, c.expected[1]);
  EXPECT_EQ(point.z, c.expected[2]);
}

// The first case works out to 10 * 0.5 - 5 = 0, 200 * 0.25 + 1 = 51 and 0 * 2 + 3 = 3, with a
// different scale and translation on each axis so that mixed-up axes fail.
INSTANTIATE_TEST_SUITE_P(Examples, DecodeVertexTest,
                         testing::Values(DecodeCase{"Example",
                                                    {10, 200, 0},
                                                    {0.5f, 0.25f, 2.0f},
                                                    {-5.0f, 1.0f, 3.0f},
                                                    {0.0, 51.0, 3.0}},
                                         // Bytes are unsigned: 255, never -1.
                                         DecodeCase{"UnsignedBytes",
                                                    {255, 255, 128},
                                                    {1.0f, -0.5f, 1.0f},
                                                    {0.0f, 0.0f, 0.0f},
                                                    {255.0, -127.5, 128.0}},
                                         // Computed in double: in float, 3 * 0.1f would round to
                                         // 0.3f and 1e7 + 0.25 to 1e7.
                                         DecodeCase{"DoublePrecision",
                                                    {3, 1, 0},
                                                    {0.1f, 0.25f, 1.0f},
                                                    {0.0f, 1e7f, 0.0f},
                                                    {3.0 * double{0.1f}, 10000000.25, 0.0}}),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
