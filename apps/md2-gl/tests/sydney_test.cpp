// md2-gl's sample, read through the model reader from the samples folder: a well-formed
// walking figure of closed surfaces that OpenGL's back-face culling shows whole, sized
// for the program's start view.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <numeric>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "md2/md2_reader.h"

namespace {

class SydneyTest : public testing::Test {
 protected:
  void SetUp() override {
    md2::OpenModelFile("sydney.md2");
    md2::ReadModelHeader(header_);
  }
  void TearDown() override { md2::CloseModelFile(); }

  std::vector<std::array<int, 3>> Triangles() const {
    std::vector<std::array<int, 3>> triangles;
    for (int32_t i = 0; i < header_.triangleCount; ++i) {
      Md2Triangle triangle{};
      md2::ReadTriangle(header_, i, triangle);
      triangles.push_back(
          {triangle.vertexIndex[0], triangle.vertexIndex[1], triangle.vertexIndex[2]});
    }
    return triangles;
  }

  // The frame's points as OpenGL draws them: y and z exchanged.
  std::vector<ModelPoint> DrawnPoints(int32_t frame) const {
    const int32_t position = md2::FramePosition(header_, frame);
    Md2FrameHeader frameHeader{};
    md2::ReadFrameHeader(position, frameHeader);
    std::vector<ModelPoint> points;
    for (int32_t n = 0; n < header_.vertexCount; ++n) {
      Md2PackedVertex vertex{};
      md2::ReadPackedVertex(position, n, vertex);
      const ModelPoint p = md2::DecodeVertex(vertex, frameHeader);
      points.push_back({p.x, p.z, p.y});
    }
    return points;
  }

  Md2Header header_{};
};

TEST_F(SydneyTest, HeaderIsConsistent) {
  EXPECT_EQ(header_.identifier, 'I' | 'D' << 8 | 'P' << 16 | '2' << 24);
  EXPECT_EQ(header_.version, 8);
  EXPECT_EQ(header_.frameSize, 40 + 4 * header_.vertexCount);
  EXPECT_EQ(header_.frameCount, 12);
  EXPECT_GE(header_.triangleCount, 1000);
  EXPECT_LE(header_.triangleCount, 3000);
  EXPECT_EQ(header_.triangleOffset, 68);
  EXPECT_EQ(header_.frameOffset, header_.triangleOffset + 12 * header_.triangleCount);
  EXPECT_EQ(header_.endOffset, header_.frameOffset + header_.frameCount * header_.frameSize);
  EXPECT_EQ(std::filesystem::file_size("sydney.md2"), static_cast<uintmax_t>(header_.endOffset));
  Md2FrameHeader frameHeader{};
  md2::ReadFrameHeader(md2::FramePosition(header_, 11), frameHeader);
  EXPECT_EQ(std::string(frameHeader.name, strnlen(frameHeader.name, 16)), "walk12");
}

// Every edge of every triangle is met once the other way round by exactly one other
// triangle: the surfaces are closed, and all their triangles turn the same way.
TEST_F(SydneyTest, SurfacesAreClosedAndWoundAlike) {
  std::map<std::pair<int, int>, int> edges;
  for (const auto& [a, b, c] : Triangles()) {
    for (const auto& edge : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}}) {
      ASSERT_GE(edge.first, 0);
      ASSERT_LT(edge.first, header_.vertexCount);
      ++edges[edge];
    }
  }
  for (const auto& [edge, count] : edges) {
    ASSERT_EQ(count, 1) << edge.first << "-" << edge.second;
    const auto reverse = edges.find({edge.second, edge.first});
    ASSERT_TRUE(reverse != edges.end()) << edge.first << "-" << edge.second;
  }
}

// OpenGL shows the faces that turn counter-clockwise on screen. Each closed part, drawn
// with y and z exchanged, must therefore enclose a positive volume by the sum over its
// triangles of a . (b x c), in every frame.
TEST_F(SydneyTest, EveryPartFacesOutwardOnScreen) {
  const std::vector<std::array<int, 3>> triangles = Triangles();
  // The parts, as sets of vertices joined by triangles.
  std::vector<int> part(static_cast<size_t>(header_.vertexCount));
  std::iota(part.begin(), part.end(), 0);
  const auto find = [&part](int v) {
    while (part[v] != v) v = part[v] = part[part[v]];
    return v;
  };
  for (const auto& [a, b, c] : triangles) {
    part[find(a)] = find(b);
    part[find(b)] = find(c);
  }
  for (int32_t frame = 0; frame < header_.frameCount; ++frame) {
    const std::vector<ModelPoint> p = DrawnPoints(frame);
    std::map<int, double> volume;
    for (const auto& [a, b, c] : triangles) {
      const ModelPoint n = {p[b].y * p[c].z - p[b].z * p[c].y, p[b].z * p[c].x - p[b].x * p[c].z,
                            p[b].x * p[c].y - p[b].y * p[c].x};
      volume[find(a)] += p[a].x * n.x + p[a].y * n.y + p[a].z * n.z;
    }
    EXPECT_GE(volume.size(), 10u) << "head, body, arms, legs, feet...";
    for (const auto& [root, sixTimesVolume] : volume)
      EXPECT_GT(sixTimesVolume, 0) << "frame " << frame << ", part of vertex " << root;
  }
}

// md2-gl's eye starts 100 units away at height 5, with a 40-degree field of view: some
// 72 units from the bottom of the window to the top at the origin.
TEST_F(SydneyTest, FigureStandsInTheStartView) {
  for (int32_t frame = 0; frame < header_.frameCount; ++frame) {
    ModelPoint low = {1e9, 1e9, 1e9};
    ModelPoint high = {-1e9, -1e9, -1e9};
    for (const ModelPoint& p : DrawnPoints(frame)) {
      low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
      high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
    EXPECT_NEAR(high.y - low.y, 57, 3) << frame;  // tall
    EXPECT_NEAR((high.y + low.y) / 2, 2, 3) << frame;
    EXPECT_NEAR((high.x + low.x) / 2, 0, 1) << frame;
    EXPECT_LT(high.x - low.x, 25) << frame;
    EXPECT_LT(high.z - low.z, 35) << frame;  // deep, with a leg forward
  }
}

// A walk: between frame 0 and a quarter of the cycle on, the feet move by many units.
TEST_F(SydneyTest, FramesMove) {
  const std::vector<ModelPoint> a = DrawnPoints(0);
  const std::vector<ModelPoint> b = DrawnPoints(3);
  double largestMove = 0;
  for (size_t n = 0; n < a.size(); ++n)
    largestMove =
        std::max(largestMove, std::hypot(a[n].x - b[n].x, a[n].y - b[n].y, a[n].z - b[n].z));
  EXPECT_GT(largestMove, 8);
}

}  // namespace
