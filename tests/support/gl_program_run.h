// Runs one of the OpenGL model viewers as a user runs it, off screen, in a folder of
// the test's own: keys from a script, names (for md2-gl-open's question) from standard
// input, the window's operations in a trace, standard output kept, and the presented
// frames as snapshots.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "md2/tests/md2_test_file.h"
#include "tests/support/program_run.h"
#include "window/png_file.h"

// The lit (not black) pixels of a snapshot: how many, and the box around them.
struct LitArea {
  long count = 0;
  int left = 800;
  int top = 600;
  int right = -1;
  int bottom = -1;
};

class GlProgramRun : public ModelFileTest {
 protected:
  // Runs the program with the key script and, when given, the names on standard input;
  // returns its exit status.
  int Run(const std::string& program, const std::string& keys, const std::string& names = "") {
    folder_ = std::filesystem::path(WriteFile("input.txt", {})).parent_path();
    std::ofstream(folder_ / "input.txt") << names;
    const int status = RunProgram(program, folder_,
                                  {{"GRAPHWINDOW_PLATFORM", "offscreen"},
                                   {"GRAPHWINDOW_KEYS", keys},
                                   {"GRAPHWINDOW_SNAPSHOTS", folder_ / "shots"},
                                   {"GRAPHWINDOW_TRACE", folder_ / "trace.txt"}},
                                  60, folder_ / "input.txt", folder_ / "output.txt");
    trace_ = ReadText("trace.txt");
    output_ = ReadText("output.txt");
    return status;
  }

  // Snapshot n (from 1) as RGB bytes, empty when there is none.
  std::vector<uint8_t> Snapshot(int n) const {
    char name[16];
    std::snprintf(name, sizeof name, "%04d.png", n);
    std::vector<uint8_t> rgb;
    int width = 0;
    int height = 0;
    if (!ReadPngFile((folder_ / "shots" / name).c_str(), &rgb, &width, &height)) return {};
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    return rgb;
  }

  int SnapshotCount() const {
    int count = 0;
    while (std::filesystem::exists(folder_ / "shots" / Name(count + 1))) ++count;
    return count;
  }

  LitArea Lit(int n) const {
    const std::vector<uint8_t> rgb = Snapshot(n);
    LitArea area;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
      if ((rgb[i] | rgb[i + 1] | rgb[i + 2]) == 0) continue;
      const int x = static_cast<int>(i / 3 % 800);
      const int y = static_cast<int>(i / 3 / 800);
      ++area.count;
      area.left = std::min(area.left, x);
      area.right = std::max(area.right, x);
      area.top = std::min(area.top, y);
      area.bottom = std::max(area.bottom, y);
    }
    return area;
  }

  // The colour of pixel (x, y) of snapshot n.
  std::array<int, 3> Pixel(int n, int x, int y) const {
    const std::vector<uint8_t> rgb = Snapshot(n);
    const size_t at = (static_cast<size_t>(y) * 800 + x) * 3;
    if (at + 2 >= rgb.size()) return {-1, -1, -1};
    return {rgb[at], rgb[at + 1], rgb[at + 2]};
  }

  std::filesystem::path folder_;
  std::string trace_;
  std::string output_;

 private:
  static std::string Name(int n) {
    char name[16];
    std::snprintf(name, sizeof name, "%04d.png", n);
    return name;
  }

  std::string ReadText(const std::string& name) const {
    std::ifstream in(folder_ / name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

// Where OpenGL puts a point of its own axes, computed here the long way: the camera's
// axes as gluLookAt builds them, the 40-degree perspective of the programs, and the
// window's 800x600 viewport. Gives x and y in pixels, y downwards from the top.
inline std::array<double, 2> WindowPosition(const std::array<double, 3>& eye,
                                            const std::array<double, 3>& centre,
                                            const std::array<double, 3>& up,
                                            const std::array<double, 3>& point) {
  using V = std::array<double, 3>;
  const auto minus = [](V a, V b) { return V{a[0] - b[0], a[1] - b[1], a[2] - b[2]}; };
  const auto dot = [](V a, V b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
  const auto cross = [](V a, V b) {
    return V{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  };
  const auto unit = [&](V a) {
    const double length = std::sqrt(dot(a, a));
    return V{a[0] / length, a[1] / length, a[2] / length};
  };
  const V forward = unit(minus(centre, eye));
  const V side = unit(cross(forward, up));
  const V upward = cross(side, forward);
  const V relative = minus(point, eye);
  const double depth = dot(relative, forward);
  const double focal = 1 / std::tan(20 * std::numbers::pi / 180);
  const double x = focal * dot(relative, side) / depth;
  const double y = focal * dot(relative, upward) / depth;
  return {400 + 400 * x, 300 - 300 * y};
}

// The lit pixels are those whose centres the projected outline covers: their box runs
// from the outline's leftmost x to its rightmost, to within a pixel, and so for y.
inline void ExpectLitBox(const LitArea& lit, const std::vector<std::array<double, 2>>& outline) {
  double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
  for (const auto& [x, y] : outline) {
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  }
  EXPECT_NEAR(lit.left, left, 1);
  EXPECT_NEAR(lit.right + 1, right, 1);
  EXPECT_NEAR(lit.top, top, 1);
  EXPECT_NEAR(lit.bottom + 1, bottom, 1);
}

// A square of side 20 standing upright in the plane y = 0, its centre at height
// `centreZ`, made of two triangles that face +y on screen (the side both cameras start
// on). Frame f stands `shift` x f units further along x.
inline TestModel UprightSquare(double centreZ, int frameCount = 1, float shift = 0) {
  TestModel model;
  // Bytes 0 and 20 along x and z. Drawn with y and z exchanged, the corners turn
  // counter-clockwise seen from +y.
  model.triangles = {{0, 1, 2}, {0, 2, 3}};
  const std::vector<std::array<uint8_t, 4>> corners = {
      {0, 0, 0, 0}, {20, 0, 0, 0}, {20, 0, 20, 0}, {0, 0, 20, 0}};
  for (int f = 0; f < frameCount; ++f)
    model.frames.push_back(
        {{1, 1, 1}, {-10 + shift * f, 0, static_cast<float>(centreZ - 10)}, corners});
  return model;
}
