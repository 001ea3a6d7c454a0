// jpeg-open as a user runs it, off screen: the names come from standard
// input (the console form of the file dialog) and the keys from a script; a
// snapshot shows the window at every wait point.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/program_run.h"
#include "window/png_file.h"

namespace {

namespace fs = std::filesystem;

class JpegOpenRun : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("jpeg_open_run_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    fs::copy_file(fs::path(PICTURES) / "with-comment.jpg", folder_ / "pic.jpg");
  }
  void TearDown() override { fs::remove_all(folder_); }

  int Run(const std::string& names, const std::string& keys) {
    std::ofstream(folder_ / "input.txt") << names;
    return RunProgram(JPEG_OPEN, folder_,
                      {{"GRAPHWINDOW_PLATFORM", "offscreen"},
                       {"GRAPHWINDOW_KEYS", keys},
                       {"GRAPHWINDOW_SNAPSHOTS", folder_ / "shots"}},
                      60, folder_ / "input.txt", folder_ / "output.txt");
  }

  // How many pixels of snapshot n are not black, in rows from top to bottom.
  long LitPixels(int n, int top = 0, int bottom = 600) const {
    char name[16];
    std::snprintf(name, sizeof name, "%04d.png", n);
    std::vector<uint8_t> rgb;
    int width = 0, height = 0;
    EXPECT_TRUE(ReadPngFile((folder_ / "shots" / name).c_str(), &rgb, &width, &height)) << name;
    long lit = 0;
    for (int y = top; y < bottom && y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        if (p[0] | p[1] | p[2]) ++lit;
      }
    return lit;
  }

  fs::path folder_;
};

TEST_F(JpegOpenRun, ShowsThePictureFlipsToItsCommentAndAsksAgain) {
  // Space, Space, Enter (the next question meets the end of input: cancel),
  // then Esc.
  EXPECT_EQ(Run("pic.jpg\n", "32,32,13,27"), 0);
  EXPECT_GT(LitPixels(1), 10000) << "the picture";
  EXPECT_GT(LitPixels(2, 20, 36), 50) << "the comment's first line on page 1";
  EXPECT_EQ(LitPixels(2, 100, 600), 0) << "nothing else on the comment page";
  EXPECT_EQ(LitPixels(3), LitPixels(1)) << "Space again shows the picture";
  EXPECT_EQ(LitPixels(4), 0) << "a cancelled question draws nothing";
  EXPECT_FALSE(fs::exists(folder_ / "shots" / "0005.png"));
}

TEST_F(JpegOpenRun, AMissingNameIsAskedForAgain) {
  EXPECT_EQ(Run("nothing.jpg\npic.jpg\n", "27"), 0);
  EXPECT_GT(LitPixels(1), 10000);
}

TEST_F(JpegOpenRun, ANameWithoutExtensionFindsTheLowerCaseJpg) {
  // "pic" is looked for as pic.JPG, and pic.jpg is that file in other
  // letters: the picture is drawn (asked again, the end of input would
  // cancel and draw nothing).
  EXPECT_EQ(Run("pic\n", "27"), 0);
  EXPECT_GT(LitPixels(1), 10000);
}

TEST_F(JpegOpenRun, EscEndsTheProgramAlsoOnTheCommentPage) {
  EXPECT_EQ(Run("pic.jpg\n", "32,27"), 0);
  EXPECT_TRUE(fs::exists(folder_ / "shots" / "0002.png"));
  EXPECT_FALSE(fs::exists(folder_ / "shots" / "0003.png"));
}

}  // namespace
