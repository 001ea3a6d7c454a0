// The window operations on the off-screen platform, as a program sees them.
// Each case runs in a child process of its own, since the environment is
// read once per process and a used-up key script ends the process.
#include "window/graph_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "window/graph_inspect.h"
#include "window/png_file.h"
#include "window/tests/window_run_test.h"

namespace {

namespace fs = std::filesystem;

using GraphWindowTest = WindowRunTest;

TEST_F(GraphWindowTest, TraceWritesEveryOperationWithItsArguments) {
  setenv("GRAPHWINDOW_KEYS", "65", 1);
  auto program = [&] {
    OpenGraphWindow(3, 6, "MD2 VIEWER");
    GraphMaxX();
    SetDrawColor(MakeRgbColor(255, 128, 128));
    DrawLine(-1, 2, 300, -32768);
    const GraphPoint points[3] = {{1, 2}, {-70000, 4}, {5, 2147483647}};
    SetFillMode(1, 14);
    FillPolygon(3, points);
    SetTextFont(3, 90, 2);
    DrawText(5, 6, "a b\xE9");
    KeyWaiting();
    ReadKeyCode();
    CloseGraphWindow();
    std::exit(0);
  };
  EXPECT_EXIT(program(), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(Trace(),
            "OpenGraphWindow 3 6 MD2 VIEWER\n"
            "GraphMaxX = 799\n"
            "MakeRgbColor 255 128 128 = 64\n"
            "SetDrawColor 64\n"
            "DrawLine -1 2 300 -32768\n"
            "SetFillMode 1 14\n"
            "FillPolygon 3 1 2 -70000 4 5 2147483647\n"
            "SetTextFont 3 90 2\n"
            "DrawText 5 6 a b\xE9\n"
            "KeyWaiting = 0\n"
            "ReadKeyCode = 65\n"
            "CloseGraphWindow\n");
}

TEST_F(GraphWindowTest, AUsedUpScriptWritesTheLastSnapshotAndEndsWithStatusThree) {
  setenv("GRAPHWINDOW_KEYS", "-,13", 1);
  auto program = [&] {
    OpenGraphWindow(9, 6, "T");
    PlotPixel(10, 20, MakeRgbColor(255, 128, 128));
    if (ReadKeyCode() != 13) std::exit(1);
    PlotPixel(11, 20, MakeRgbColor(1, 2, 3));
    ReadKeyCode();
    std::exit(0);
  };
  EXPECT_EXIT(program(), ::testing::ExitedWithCode(3), "");
  // Wait points 1 and 2 hand out "-" and 13; the third finds nothing left.
  EXPECT_TRUE(SnapshotExists(1) && SnapshotExists(2) && SnapshotExists(3));
  EXPECT_FALSE(SnapshotExists(4));
  EXPECT_EQ(SnapshotPixel(2, 10, 20), 0xFF8080u);
  EXPECT_EQ(SnapshotPixel(2, 11, 20), 0x000000u);
  EXPECT_EQ(SnapshotPixel(3, 11, 20), 0x010203u);
  EXPECT_NE(Trace().find("ReadKeyCode = 13\n"), std::string::npos);
}

TEST_F(GraphWindowTest, SnapshotsShowTheShownPageThroughThePalette) {
  setenv("GRAPHWINDOW_KEYS", "1,2", 1);
  auto program = [&] {
    OpenGraphWindow(3, 6, "T");
    SetDrawPage(1);
    SetDrawColor(MakeRgbColor(255, 255, 0));
    DrawLine(0, 0, 799, 0);
    ReadKeyCode();  // page 0 is shown: black
    SetShownPage(1);
    ReadKeyCode();  // page 1: the yellow line
    SetDrawPage(1);
    ClearGraphWindow();
    ReadKeyCode();
    std::exit(0);
  };
  EXPECT_EXIT(program(), ::testing::ExitedWithCode(3), "");
  EXPECT_EQ(SnapshotPixel(1, 400, 0), 0x000000u);
  EXPECT_EQ(SnapshotPixel(2, 400, 0), 0xFFFF00u);
  EXPECT_EQ(SnapshotPixel(3, 400, 0), 0x000000u);
}

TEST_F(GraphWindowTest, PollsInARowWithTheQueueEmptyMakeAWaitPoint) {
  setenv("GRAPHWINDOW_KEYS", "27,13", 1);
  unsetenv("GRAPHWINDOW_TRACE");
  auto program = [&] {
    OpenGraphWindow(9, 6, "T");
    long polls = 0;
    // Another operation in between starts the count of idle polls again,
    // and so does a poll at work.
    for (int i = 0; i < kIdlePollsToWaitPoint / 2; ++i) KeyWaiting();
    GraphMaxX();
    for (int i = 0; i < kIdlePollsToWaitPoint / 2; ++i) KeyWaiting();
    KeyWaiting(KeyPoll::kAtWork);
    while (!KeyWaiting()) ++polls;
    if (polls != kIdlePollsToWaitPoint - 1 || ReadKeyCode() != 27) std::exit(1);
    // A reader at work gets the next key after many more polls, idle polls
    // among them counted with its own.
    polls = 0;
    for (int i = 0; i < kIdlePollsToWaitPoint / 2; ++i, ++polls) KeyWaiting();
    while (!KeyWaiting(KeyPoll::kAtWork)) ++polls;
    std::exit(polls == kPollsToWaitPoint - 1 && ReadKeyCode() == 13 ? 0 : 1);
  };
  EXPECT_EXIT(program(), ::testing::ExitedWithCode(0), "");
}

TEST_F(GraphWindowTest, BadSettingsEndWithStatusTwoAndNameTheVariable) {
  setenv("GRAPHWINDOW_KEYS", "13,300", 1);
  EXPECT_EXIT(OpenGraphWindow(9, 6, "T"), ::testing::ExitedWithCode(2),
              "GRAPHWINDOW_KEYS: entry 2 \"300\"");
  setenv("GRAPHWINDOW_KEYS", "13", 1);
  setenv("GRAPHWINDOW_PLATFORM", "paper", 1);
  EXPECT_EXIT(OpenGraphWindow(9, 6, "T"), ::testing::ExitedWithCode(2), "GRAPHWINDOW_PLATFORM");
  setenv("GRAPHWINDOW_PLATFORM", "offscreen", 1);
  setenv("GRAPHWINDOW_SNAPSHOTS", (folder_ / "trace.txt").c_str(), 1);
  std::ofstream(folder_ / "trace.txt") << "a file";
  EXPECT_EXIT(OpenGraphWindow(9, 6, "T"), ::testing::ExitedWithCode(2), "GRAPHWINDOW_SNAPSHOTS");
}

TEST_F(GraphWindowTest, PagesCanBeReadBack) {
  unsetenv("GRAPHWINDOW_TRACE");
  auto program = [&] {
    OpenGraphWindow(9, 6, "T");
    SetDrawPage(2);
    PlotPixel(799, 599, MakeRgbColor(1, 2, 3));
    const bool ok = GraphPagePixel(2, 799, 599) == 0x030201 && GraphPagePixel(0, 799, 599) == 0 &&
                    GraphPagePixel(2, 800, 0) == 0 && GraphPagePixel(4, 0, 0) == 0;
    CloseGraphWindow();
    std::exit(ok && GraphPagePixel(2, 799, 599) == 0 ? 0 : 1);
  };
  EXPECT_EXIT(program(), ::testing::ExitedWithCode(0), "");
}

TEST_F(GraphWindowTest, AGridOfRgbPixelsIsThosePixelsPlottedOneByOne) {
  // Rows and columns off the page among them, in an RGB window and in a
  // palette one; traced, the grid is those calls.
  const int16_t ys[3] = {599, -1, 0};
  const int16_t xs[4] = {799, 800, 3, -5};
  uint32_t rgb[12];
  for (int i = 0; i < 12; ++i)
    rgb[i] = static_cast<uint32_t>(i * 20 | (255 - i) << 8 | 7 * i << 16);
  for (const int driver : {kRgbDriver, 3}) {
    unsetenv("GRAPHWINDOW_TRACE");
    auto program = [&] {
      OpenGraphWindow(driver, 6, "T");
      SetDrawPage(1);
      PlotRgbGrid(3, ys, 4, xs, rgb);
      SetDrawPage(2);
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
          PlotPixel(xs[j], ys[i],
                    MakeRgbColor(rgb[4 * i + j] & 0xFF, rgb[4 * i + j] >> 8 & 0xFF,
                                 rgb[4 * i + j] >> 16));
      bool same = true;
      for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
          same = same && GraphPagePixel(1, x, y) == GraphPagePixel(2, x, y);
      std::exit(same && GraphPagePixel(1, 3, 0) != 0 ? 0 : 1);
    };
    EXPECT_EXIT(program(), ::testing::ExitedWithCode(0), "") << driver;
  }
  setenv("GRAPHWINDOW_TRACE", (folder_ / "trace.txt").c_str(), 1);
  auto traced = [&] {
    OpenGraphWindow(kRgbDriver, 6, "T");
    PlotRgbGrid(2, ys, 1, xs + 2, rgb);
    std::exit(0);
  };
  EXPECT_EXIT(traced(), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(Trace(),
            "OpenGraphWindow 9 6 T\n"
            "MakeRgbColor 0 255 0 = 65280\n"
            "PlotPixel 3 599 65280\n"
            "MakeRgbColor 20 254 7 = 523796\n"
            "PlotPixel 3 -1 523796\n");
}

TEST_F(GraphWindowTest, ClearingAPageBlackensItEveryTime) {
  // A page still black is not touched; one drawn on since is cleared.
  unsetenv("GRAPHWINDOW_TRACE");
  auto program = [&] {
    OpenGraphWindow(kRgbDriver, 6, "T");
    SetDrawPage(1);
    ClearGraphWindow();
    bool ok = GraphPagePixel(1, 10, 10) == 0;
    for (int round = 0; round < 2; ++round) {
      PlotPixel(10, 10, 0xFFFFFF);
      ok = ok && GraphPagePixel(1, 10, 10) == 0xFFFFFF;
      ClearGraphWindow();
      ok = ok && GraphPagePixel(1, 10, 10) == 0;
    }
    std::exit(ok ? 0 : 1);
  };
  EXPECT_EXIT(program(), ::testing::ExitedWithCode(0), "");
}

TEST_F(GraphWindowTest, TextOnAPageNotShownIsThereWhenThePageIsUsed) {
  // The same texts and a bar of another colour across them on page 1, not
  // shown, and on page 2 while shown: the same pixels once page 1 is drawn
  // on, shown or read; cleared before it is used, page 1 stays black.
  unsetenv("GRAPHWINDOW_TRACE");
  auto texts = [] {
    SetTextFont(kCourierNewFont, 0, 24);
    DrawText(10, 10, "Comment");
    SetTextFont(3, 0, 30);
    DrawText(10, 50, "text");
  };
  auto bar = [] {
    const GraphPoint corners[4] = {{0, 20}, {200, 20}, {200, 60}, {0, 60}};
    SetFillMode(kSolidFill, 0x00FF00);
    FillPolygon(4, corners);
  };
  auto samePages = [] {
    int text = 0;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 200; ++x) {
        if (GraphPagePixel(1, x, y) != GraphPagePixel(2, x, y)) return false;
        text += GraphPagePixel(2, x, y) == 0xFFFFFF;
      }
    return text > 50;
  };
  for (int use = 0; use < 4; ++use) {
    auto program = [&] {
      OpenGraphWindow(kRgbDriver, 6, "T");
      SetDrawPage(1);
      texts();
      if (use == 0) bar();  // drawn on: the texts first
      if (use == 1) {
        SetShownPage(1);
        bar();
      }
      if (use == 2) {
        bar();
        SetDrawPage(2);
      }
      if (use == 3) {
        ClearGraphWindow();
        std::exit(GraphPagePixel(1, 12, 15) == 0 && GraphPagePixel(1, 14, 65) == 0 ? 0 : 1);
      }
      SetDrawPage(2);
      SetShownPage(2);
      texts();
      bar();
      std::exit(samePages() ? 0 : 1);
    };
    EXPECT_EXIT(program(), ::testing::ExitedWithCode(0), "") << use;
  }
}

TEST_F(GraphWindowTest, WithoutAWindowKeysReadZeroAtOnce) {
  auto program = [&] {
    const bool before = ReadKeyCode() == 0 && !KeyWaiting();
    OpenGraphWindow(9, 6, "T");
    CloseGraphWindow();
    std::exit(before && ReadKeyCode() == 0 ? 0 : 1);
  };
  EXPECT_EXIT(program(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
