// A fixture for whole runs of the window operations on the off-screen
// platform: a folder of the test's own for the trace and the snapshots, and
// readers for both. Each case runs its program in a child process (a death
// test), since the environment is read once per process and a used-up key
// script ends the process.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "window/png_file.h"

class WindowRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    folder_ = std::filesystem::temp_directory_path() /
              ("window_run_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    setenv("GRAPHWINDOW_PLATFORM", "offscreen", 1);
    setenv("GRAPHWINDOW_TRACE", (folder_ / "trace.txt").c_str(), 1);
    setenv("GRAPHWINDOW_SNAPSHOTS", (folder_ / "shots").c_str(), 1);
    unsetenv("GRAPHWINDOW_KEYS");
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string Trace() const {
    std::ifstream in(folder_ / "trace.txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // The colour of a pixel of snapshot n as 0xRRGGBB.
  uint32_t SnapshotPixel(int n, int x, int y) const {
    std::vector<uint8_t> rgb;
    int width = 0, height = 0;
    EXPECT_TRUE(ReadPngFile(SnapshotPath(n).c_str(), &rgb, &width, &height)) << n;
    if (width != 800 || height != 600) return 0xFFFFFFFF;
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return (p[0] << 16) | (p[1] << 8) | p[2];
  }

  bool SnapshotExists(int n) const { return std::filesystem::exists(SnapshotPath(n)); }

  std::filesystem::path folder_;

 private:
  std::string SnapshotPath(int n) const {
    char name[16];
    std::snprintf(name, sizeof name, "%04d.png", n);
    return (folder_ / "shots" / name).string();
  }
};
