// Real JPEG files written by other programs (scripts/fetch-jpeg-samples.sh
// gathers them from Debian packages: photographs, drawings and screenshots,
// baseline and progressive, colour and greyscale), each drawn in the window
// and measured against libjpeg-turbo's decode of the same file.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "jpeg/jpeg_decoder.h"
#include "jpeg/tests/jpeg_exif_file.h"
#include "jpeg/tests/jpeg_reference.h"
#include "jpeg/tests/jpeg_test_file.h"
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

// Two pictures of the same size against each other; 0 when the sizes
// differ.
double PicturePsnr(const Picture& a, const Picture& b) {
  if (a.width != b.width || a.height != b.height || a.rgb.empty()) return 0;
  double squares = 0;
  for (size_t i = 0; i < a.rgb.size(); ++i) {
    const double difference = double(a.rgb[i]) - b.rgb[i];
    squares += difference * difference;
  }
  return squares == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * a.rgb.size() / squares);
}

// The kind of a file, as libjpeg-turbo reads its header: "progressive",
// "grey", or the colour sampling ("4:2:0", "4:2:2", "4:4:4", "other").
std::string KindOf(const fs::path& path) {
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) return "";
  jpeg_decompress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  errors.output_message = NoMessage;
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  std::string kind = "other";
  if (info.progressive_mode)
    kind = "progressive";
  else if (info.num_components == 1)
    kind = "grey";
  else if (info.num_components == 3 && info.comp_info[1].h_samp_factor == 1 &&
           info.comp_info[1].v_samp_factor == 1)
    kind = info.max_h_samp_factor == 2 && info.max_v_samp_factor == 2   ? "4:2:0"
           : info.max_h_samp_factor == 2 && info.max_v_samp_factor == 1 ? "4:2:2"
           : info.max_h_samp_factor == 1 && info.max_v_samp_factor == 1 ? "4:4:4"
                                                                        : "other";
  jpeg_destroy_decompress(&info);
  fclose(file);
  return kind;
}

// The first real photo of each kind, given each orientation tag (in both
// byte orders): drawn as it is seen, against libjpeg-turbo's decode of the
// photo turned the same way. (None of the packages' files is 4:2:2; the
// samples of the unit tests are.)
TEST(JpegRealFiles, PhotosOfEveryKindStandAsTheirOrientationSays) {
  const std::vector<fs::path> files = SampleFiles();
  ASSERT_GE(files.size(), 60u) << "scripts/fetch-jpeg-samples.sh has not run";
  setenv("GRAPHWINDOW_PLATFORM", "offscreen", 1);
  unsetenv("GRAPHWINDOW_KEYS");
  std::vector<std::string> kinds = {"4:2:0", "4:4:4", "grey", "progressive"};
  int losslessTurns = 0;
  for (const fs::path& file : files) {
    const auto kind = std::find(kinds.begin(), kinds.end(), KindOf(file));
    if (kind == kinds.end()) continue;
    kinds.erase(kind);
    const Picture stored = DecodeWithLibjpeg(file.string());
    const Bytes bytes = ReadWholeFile(file.string());
    double lowest = 99;
    for (int orientation = 1; orientation <= 8; ++orientation) {
      const std::string path =
          WriteTestFile(WithExif(bytes, ExifOrientation(orientation, orientation > 4)));
      OpenGraphWindow(kRgbDriver, kMode800x600, "T");
      DrawJpegFile(path.c_str(), 0, {});
      const double psnr = Psnr(
          TurnedPicture(stored, orientation),
          LastPlotted(stored.width, stored.height, stored.mcuWidth, stored.mcuHeight, orientation));
      CloseGraphWindow();
      lowest = std::min(lowest, psnr);
      EXPECT_GE(psnr, 40.0) << file << " orientation " << orientation;
    }
    // The reference turned as jpegtran turns the file itself, losslessly,
    // where its size allows that (whole MCUs): a quarter clockwise, tag 6.
    const std::string turned = WriteTestFile({});
    const std::string command = "jpegtran -perfect -rotate 90 -outfile '" + turned + "' '" +
                                file.string() + "' 2>/dev/null";
    if (std::system(command.c_str()) == 0) {
      const double agreement = PicturePsnr(DecodeWithLibjpeg(turned), TurnedPicture(stored, 6));
      EXPECT_GE(agreement, 45.0) << file << ": the reference turned is not what jpegtran makes";
      std::printf("%s turned by jpegtran against the reference turned: %.1f dB\n",
                  fs::relative(file, JPEG_SAMPLES).c_str(), agreement);
      ++losslessTurns;
    }
    std::printf("%-80s %5dx%-5d lowest PSNR of the 8 orientations %.1f dB\n",
                fs::relative(file, JPEG_SAMPLES).c_str(), stored.width, stored.height, lowest);
  }
  EXPECT_TRUE(kinds.empty()) << "no real photo of the kind " << kinds.front();
  EXPECT_GT(losslessTurns, 0) << "no photo of whole MCUs to turn with jpegtran";
}

}  // namespace
