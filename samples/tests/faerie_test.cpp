// The shipped sample, read through the model reader from the samples folder: a
// well-formed file whose figure fills the wire-frame viewer's start view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "md2/md2_reader.h"

namespace {

class FaerieTest : public testing::Test {
 protected:
  void SetUp() override {
    md2::OpenModelFile("faerie.md2");
    md2::ReadModelHeader(header_);
  }
  void TearDown() override { md2::CloseModelFile(); }

  Md2Header header_{};
};

TEST_F(FaerieTest, HeaderIsConsistent) {
  EXPECT_EQ(header_.identifier, 'I' | 'D' << 8 | 'P' << 16 | '2' << 24);
  EXPECT_EQ(header_.version, 8);
  EXPECT_EQ(header_.frameSize, 40 + 4 * header_.vertexCount);
  EXPECT_EQ(header_.frameCount, 8);
  EXPECT_GE(header_.triangleCount, 200);
  EXPECT_LE(header_.triangleCount, 1000);
  EXPECT_EQ(header_.triangleOffset, 68);
  EXPECT_EQ(header_.frameOffset, header_.triangleOffset + 12 * header_.triangleCount);
  EXPECT_EQ(header_.endOffset, header_.frameOffset + header_.frameCount * header_.frameSize);
  EXPECT_EQ(header_.commandOffset, header_.endOffset);
  EXPECT_EQ(std::filesystem::file_size("faerie.md2"), static_cast<uintmax_t>(header_.endOffset));
}

TEST_F(FaerieTest, TrianglesUseExistingVertices) {
  for (int32_t i = 0; i < header_.triangleCount; ++i) {
    Md2Triangle triangle{};
    md2::ReadTriangle(header_, i, triangle);
    for (int16_t index : triangle.vertexIndex) {
      ASSERT_GE(index, 0) << "triangle " << i;
      ASSERT_LT(index, header_.vertexCount) << "triangle " << i;
    }
  }
}

// At the viewer's start (2 pixels a unit, z up the screen, y the depth) the figure must
// be about 130 units tall, centred, and well in front of the centre of projection at
// y = 200.
TEST_F(FaerieTest, FigureIsSizedAndCentredForTheStartView) {
  std::set<std::string> names;
  ModelPoint low = {1e9, 1e9, 1e9};
  ModelPoint high = {-1e9, -1e9, -1e9};
  for (int32_t f = 0; f < header_.frameCount; ++f) {
    const int32_t position = md2::FramePosition(header_, f);
    Md2FrameHeader frameHeader{};
    md2::ReadFrameHeader(position, frameHeader);
    names.insert(std::string(frameHeader.name, strnlen(frameHeader.name, 16)));
    for (int32_t n = 0; n < header_.vertexCount; ++n) {
      Md2PackedVertex vertex{};
      md2::ReadPackedVertex(position, n, vertex);
      const ModelPoint p = md2::DecodeVertex(vertex, frameHeader);
      low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
      high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
  }
  EXPECT_EQ(names.size(), 8u);
  EXPECT_EQ(names.count("hover01"), 1u);
  EXPECT_GE(high.z - low.z, 120);
  EXPECT_LE(high.z - low.z, 140);
  EXPECT_NEAR((high.z + low.z) / 2, 0, 5);
  EXPECT_NEAR((high.x + low.x) / 2, 0, 5);
  EXPECT_LT(high.x - low.x, 180);  // 2 x 90 pixels either side of the centre at most
  EXPECT_LT(high.y, 40);
  EXPECT_GT(low.y, -100);
}

// Half a cycle apart the wings are swept back in one frame and spread in the other.
TEST_F(FaerieTest, FramesMove) {
  const auto pointOf = [this](int32_t frame, int32_t n) {
    Md2FrameHeader frameHeader{};
    Md2PackedVertex vertex{};
    md2::ReadFrameHeader(md2::FramePosition(header_, frame), frameHeader);
    md2::ReadPackedVertex(md2::FramePosition(header_, frame), n, vertex);
    return md2::DecodeVertex(vertex, frameHeader);
  };
  double largestMove = 0;
  for (int32_t n = 0; n < header_.vertexCount; ++n) {
    const ModelPoint a = pointOf(0, n);
    const ModelPoint b = pointOf(4, n);
    largestMove = std::max(largestMove, std::hypot(a.x - b.x, a.y - b.y, a.z - b.z));
  }
  EXPECT_GT(largestMove, 30);
}

}  // namespace
