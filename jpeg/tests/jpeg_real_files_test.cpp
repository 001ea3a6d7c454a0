// Real JPEG files written by other programs (scripts/fetch-jpeg-samples.sh
// gathers them from Debian packages: photographs, drawings and screenshots,
// baseline and progressive, colour and greyscale), each drawn in the window
// and measured against libjpeg-turbo's decode of the same file.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "jpeg/jpeg_decoder.h"
#include "jpeg/tests/jpeg_reference.h"
#include "window/graph_codes.h"
#include "window/graph_window.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> SampleFiles() {
  std::vector<fs::path> files;
  std::error_code missing;
  for (const auto& entry : fs::recursive_directory_iterator(JPEG_SAMPLES, missing)) {
    std::string extension = entry.path().extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
    if (entry.is_regular_file() && (extension == ".jpg" || extension == ".jpeg") &&
        entry.path().string().find("/download/") == std::string::npos)
      files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The decoder's 5-bit transform and two-digit colour conversion keep it a
// little off libjpeg-turbo's accurate decode: the samples and fixtures reach
// 42-51 dB. A file drawn as the wrong kind (stripes, wrong colours) is far
// below 20.
TEST(JpegRealFiles, EveryFileAgreesWithLibjpegTurbo) {
  const std::vector<fs::path> files = SampleFiles();
  ASSERT_GE(files.size(), 60u) << "scripts/fetch-jpeg-samples.sh has not run";
  setenv("GRAPHWINDOW_PLATFORM", "offscreen", 1);
  unsetenv("GRAPHWINDOW_KEYS");
  double lowest = 99;
  for (const fs::path& file : files) {
    OpenGraphWindow(kRgbDriver, kMode800x600, "T");
    Picture reference;
    const double psnr = DrawnPsnr(file.string(), &reference);
    CloseGraphWindow();
    const std::string name = fs::relative(file, JPEG_SAMPLES).string();
    std::printf("%-80s %5dx%-5d PSNR %.1f dB\n", name.c_str(), reference.width, reference.height,
                psnr);
    lowest = std::min(lowest, psnr);
    EXPECT_GE(psnr, 40.0) << name;
  }
  std::printf("%zu files, lowest PSNR %.1f dB\n", files.size(), lowest);
}

}  // namespace
