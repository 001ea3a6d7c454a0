// Whole files without a trace: the sample pictures and every kind of
// fixture against libjpeg-turbo's decode of the same files, files cut short
// and with damaged restarts, keys pressed while a file is drawn, pictures too
// large to keep whole, and damaged files.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "jpeg/jpeg_decoder.h"
#include "jpeg/tests/jpeg_test_file.h"
#include "jpeg/tests/jpeg_test_state.h"
#include "window/graph_inspect.h"
#include "window/graph_window.h"

namespace {

class JpegFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("GRAPHWINDOW_PLATFORM", "offscreen", 1);
    unsetenv("GRAPHWINDOW_KEYS");
    OpenGraphWindow(kRgbDriver, kMode800x600, "T");
  }
  void TearDown() override { CloseGraphWindow(); }
};

// --- Against libjpeg-turbo ---------------------------------------------------------------

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
};

// CMYK to red, green and blue, each colour what its ink and the black leave
// of the light; Adobe writes the levels inverted (255 for no ink).
void CmykToRgb(const uint8_t* cmyk, bool inverted, uint8_t* rgb) {
  for (int i = 0; i < 3; ++i) {
    const double ink = inverted ? cmyk[i] : 255 - cmyk[i];
    const double black = inverted ? cmyk[3] : 255 - cmyk[3];
    rgb[i] = static_cast<uint8_t>(std::lround(ink * black / 255));
  }
}

// Warnings (a file cut short, a restart marker missing) are expected of some
// files here.
void NoMessage(j_common_ptr) {}

// Chroma is repeated, not interpolated, as this decoder does; the accurate
// integer transform. CMYK and YCCK files are decoded to CMYK and converted
// here.
Picture DecodeWithLibjpeg(const std::string& path) {
  Picture picture;
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) return picture;
  jpeg_decompress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  errors.output_message = NoMessage;
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  info.do_fancy_upsampling = FALSE;
  info.dct_method = JDCT_ISLOW;
  jpeg_start_decompress(&info);
  picture.width = static_cast<int>(info.output_width);
  picture.height = static_cast<int>(info.output_height);
  picture.rgb.resize(static_cast<size_t>(picture.width) * picture.height * 3);
  std::vector<uint8_t> row(static_cast<size_t>(picture.width) * 4);
  while (info.output_scanline < info.output_height) {
    uint8_t* rgb =
        picture.rgb.data() + static_cast<size_t>(info.output_scanline) * picture.width * 3;
    JSAMPROW rows[1] = {cmyk ? row.data() : rgb};
    jpeg_read_scanlines(&info, rows, 1);
    if (cmyk)
      for (int x = 0; x < picture.width; ++x)
        CmykToRgb(&row[4 * x], info.saw_Adobe_marker, rgb + 3 * x);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  fclose(file);
  return picture;
}

// The picture pixel that ends up on each window pixel: the last one plotted
// there, following the decoder's order (MCU after MCU, rows and columns of an
// MCU from the last back) and its placement in extended precision. -1 where
// no pixel lands.
std::vector<int> LastPlotted(int width, int height, int mcuWidth, int mcuHeight) {
  const long double maxX = 799, maxY = 599;
  const long double sx = width > maxX ? maxX / width : 1.0L;
  const long double sy = height > maxY ? maxY / height : 1.0L;
  const double scale = static_cast<double>(std::min(sx, sy));
  const double offsetX = static_cast<double>((maxX - width * static_cast<long double>(scale)) / 2);
  const double offsetY = static_cast<double>((maxY - height * static_cast<long double>(scale)) / 2);
  std::vector<int> source(800 * 600, -1);
  for (int mcuY = 0; mcuY < height; mcuY += mcuHeight)
    for (int mcuX = 0; mcuX < width; mcuX += mcuWidth)
      for (int y = std::min(mcuY + mcuHeight, height) - 1; y >= mcuY; --y)
        for (int x = std::min(mcuX + mcuWidth, width) - 1; x >= mcuX; --x) {
          const auto wx = static_cast<int>(static_cast<long double>(x) * scale + offsetX);
          const auto wy = static_cast<int>(static_cast<long double>(y) * scale + offsetY);
          source[wy * 800 + wx] = y * width + x;
        }
  return source;
}

// Of the pixels that `source` gives a picture pixel for, and only those
// drawn over `unpainted` when it is given.
double Psnr(const Picture& reference, const std::vector<int>& source,
            const uint32_t* unpainted = nullptr) {
  double squares = 0;
  long samples = 0;
  for (int i = 0; i < 800 * 600; ++i) {
    if (source[i] < 0) continue;
    if (unpainted && GraphPagePixel(0, i % 800, i / 800) == *unpainted) continue;
    const uint32_t pixel = GraphPagePixel(0, i % 800, i / 800);
    for (int c = 0; c < 3; ++c) {
      const double difference =
          double((pixel >> (8 * c)) & 0xFF) - reference.rgb[source[i] * 3 + c];
      squares += difference * difference;
      ++samples;
    }
  }
  return squares == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * samples / squares);
}

struct SampleCase {
  const char* name;
  int mcuWidth, mcuHeight;
  double floor;  // dB; measured value in the comment
};

// The 5-bit basis table and the two-digit colour conversion keep the decoder
// a little off libjpeg-turbo's accurate decode. Measured PSNR (RGB, every
// pixel, the larger picture where its pixels land): colour-444 44.3 dB,
// colour-422 44.3, colour-420 44.2, grey 51.0, restart-every-5-mcus 44.2,
// larger-than-window 44.1, with-comment 44.0. The progressive sample, decoded
// as baseline, is far below 20.
TEST_F(JpegFiles, SamplesAgreeWithLibjpegTurbo) {
  const SampleCase cases[] = {
      {"colour-444.jpg", 8, 8, 43.5},
      {"colour-422.jpg", 16, 8, 43.5},
      {"colour-420.jpg", 16, 16, 43.5},
      {"grey.jpg", 8, 8, 50.0},
      {"restart-every-5-mcus.jpg", 16, 16, 43.5},
      {"larger-than-window.jpg", 16, 16, 43.5},
      {"with-comment.jpg", 16, 16, 43.0},
  };
  for (const SampleCase& c : cases) {
    SetUp();
    const std::string path = std::string(SAMPLE_PICTURES "/") + c.name;
    const Picture reference = DecodeWithLibjpeg(path);
    ASSERT_GT(reference.width, 0) << path;
    DrawJpegFile(path.c_str(), kPicturePage, {});
    const double psnr =
        Psnr(reference, LastPlotted(reference.width, reference.height, c.mcuWidth, c.mcuHeight));
    std::printf("%-26s PSNR %.1f dB\n", c.name, psnr);
    EXPECT_GE(psnr, c.floor) << c.name;
  }
}

// Every kind of file the first-scan path does not draw right, through the
// path of every scan. Measured PSNR: progressive sample 44.2 dB, ...
TEST_F(JpegFiles, EveryKindAgreesWithLibjpegTurbo) {
  const SampleCase cases[] = {
      {SAMPLE_PICTURES "/progressive.jpg", 16, 16, 43.5},
      {JPEG_FIXTURES "/progressive.jpg", 16, 16, 40},
      {JPEG_FIXTURES "/progressive-grey.jpg", 8, 8, 40},
      {JPEG_FIXTURES "/progressive-separate-dc.jpg", 8, 8, 40},
      {JPEG_FIXTURES "/progressive-restarts.jpg", 16, 8, 40},
      {JPEG_FIXTURES "/progressive-411.jpg", 32, 8, 40},
      {JPEG_FIXTURES "/progressive-ycck.jpg", 16, 16, 40},
      {JPEG_FIXTURES "/sequential-scan-per-component.jpg", 16, 16, 40},
      {JPEG_FIXTURES "/sequential-two-scans.jpg", 16, 16, 40},
      {JPEG_FIXTURES "/sequential-components-reversed.jpg", 16, 16, 40},
      {JPEG_FIXTURES "/sequential-scans-restarts.jpg", 16, 8, 40},
      {JPEG_FIXTURES "/colour-411.jpg", 32, 8, 40},
      {JPEG_FIXTURES "/colour-410.jpg", 32, 16, 40},
      {JPEG_FIXTURES "/colour-3x1.jpg", 24, 8, 40},
      {JPEG_FIXTURES "/chroma-finer-than-luma.jpg", 16, 16, 40},
      {JPEG_FIXTURES "/rgb.jpg", 8, 8, 40},
      {JPEG_FIXTURES "/rgb-by-ids.jpg", 8, 8, 40},
      {JPEG_FIXTURES "/cmyk.jpg", 8, 8, 40},
      {JPEG_FIXTURES "/cmyk-without-adobe.jpg", 8, 8, 40},
      {JPEG_FIXTURES "/ycck.jpg", 16, 16, 40},
      {JPEG_FIXTURES "/arithmetic.jpg", 16, 16, 40},
      {JPEG_FIXTURES "/arithmetic-grey.jpg", 8, 8, 40},
      {JPEG_FIXTURES "/arithmetic-restarts.jpg", 16, 8, 40},
      {JPEG_FIXTURES "/arithmetic-progressive.jpg", 16, 16, 40},
      {JPEG_FIXTURES "/arithmetic-420-scans.jpg", 16, 16, 40},
      {JPEG_FIXTURES "/arithmetic-conditioned.jpg", 16, 16, 40},
  };
  for (const SampleCase& c : cases) {
    SetUp();
    const Picture reference = DecodeWithLibjpeg(c.name);
    ASSERT_GT(reference.width, 0) << c.name;
    DrawJpegFile(c.name, kPicturePage, {});
    const double psnr =
        Psnr(reference, LastPlotted(reference.width, reference.height, c.mcuWidth, c.mcuHeight));
    std::printf("%-70s PSNR %.1f dB\n", c.name, psnr);
    EXPECT_GE(psnr, c.floor) << c.name;
  }
}

TEST_F(JpegFiles, FastAndPlainPathsDrawTheSameSamples) {
  for (const char* name : {"colour-444.jpg", "colour-420.jpg", "larger-than-window.jpg"}) {
    const std::string path = std::string(SAMPLE_PICTURES "/") + name;
    SetUp();
    JpegDrawOptions plainOptions;
    plainOptions.plainPaths = true;
    DrawJpegFile(path.c_str(), kPicturePage, plainOptions);
    std::vector<uint32_t> plain;
    for (int y = 0; y < 600; ++y)
      for (int x = 0; x < 800; ++x) plain.push_back(GraphPagePixel(0, x, y));
    SetUp();
    DrawJpegFile(path.c_str(), kPicturePage, {});
    int differences = 0;
    for (int y = 0; y < 600; ++y)
      for (int x = 0; x < 800; ++x) differences += GraphPagePixel(0, x, y) != plain[y * 800 + x];
    EXPECT_EQ(differences, 0) << name;
  }
}

// --- Keys ------------------------------------------------------------------------------

// Reopens the window with one key script entry and polls until the platform
// has queued it (it does so after a million empty polls in a row).
void QueueKey(int key) {
  setenv("GRAPHWINDOW_KEYS", std::to_string(key).c_str(), 1);
  OpenGraphWindow(kRgbDriver, kMode800x600, "T");
  while (!KeyWaiting()) {
  }
}

bool PageIsBlack(int page) {
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x)
      if (GraphPagePixel(page, x, y) != 0) return false;
  return true;
}

TEST_F(JpegFiles, WaitingKeyEndsTheMarkerLoopAtTheFirstMarker) {
  QueueKey(32);
  DrawJpegFile(SAMPLE_PICTURES "/with-comment.jpg", kPicturePage, {});
  // Neither the comment nor the picture: the key came before both.
  EXPECT_TRUE(PageIsBlack(0));
  EXPECT_TRUE(PageIsBlack(1));
  EXPECT_TRUE(KeyWaiting());
  EXPECT_EQ(ReadKeyCode(), 32);
}

TEST_F(JpegFiles, WaitingKeyEndsTheScanAfterTheMcuUnderWay) {
  OpenState state(ReadWholeFile(JPEG_FIXTURES "/colour-420.jpg"));
  RunMarkerLoop(*state);
  QueueKey(13);
  DecodeScan(*state);
  // Only the first 16x16 MCU of the 48x32 picture is drawn.
  const int left = (799 - 48) / 2, top = (599 - 32) / 2;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 48; ++x)
      ASSERT_EQ(GraphPagePixel(0, left + x, top + y) != 0, x < 16 && y < 16) << x << ", " << y;
  EXPECT_EQ(ReadKeyCode(), 13);
}

// --- Pictures larger than the window ----------------------------------------------------

// A picture with detail in every block (stripes of several widths over
// gradients), encoded by libjpeg-turbo with luma factors h x v (chroma 1x1),
// or greyscale when h is 0.
std::string EncodeWithLibjpeg(int width, int height, int h, int v) {
  const std::string path = WriteTestFile({});
  FILE* file = fopen(path.c_str(), "wb");
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = h == 0 ? 1 : 3;
  info.in_color_space = h == 0 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  if (h != 0) {
    info.comp_info[0].h_samp_factor = h;
    info.comp_info[0].v_samp_factor = v;
  }
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
  while (info.next_scanline < info.image_height) {
    const int y = static_cast<int>(info.next_scanline);
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < info.input_components; ++c)
        row[x * info.input_components + c] = static_cast<uint8_t>(
            (x * (c + 1) / 5 + y / 3 + ((x / (3 + c) + y / 7) % 2) * 90) % 256);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  fclose(file);
  return path;
}

std::vector<uint32_t> WindowPixels() {
  std::vector<uint32_t> pixels;
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) pixels.push_back(GraphPagePixel(0, x, y));
  return pixels;
}

int Differences(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  int count = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) count += a[i] != b[i];
  return count;
}

// Without a trace the fast paths plot only the pixels that stay on the page;
// the page must come out the same, whole and when a key stops the scan after
// its first MCU.
TEST_F(JpegFiles, FastPathsLeaveTheSamePageForPicturesLargerThanTheWindow) {
  struct Shape {
    const char* name;
    int h, v;
  };
  for (const Shape& shape : {Shape{"4:4:4", 1, 1}, Shape{"4:2:2", 2, 1}, Shape{"4:2:0", 2, 2},
                             Shape{"4:4:0", 1, 2}, Shape{"greyscale", 0, 0}})
    for (const auto& [width, height] : {std::pair{901, 653}, std::pair{1650, 300}}) {
      const std::string path = EncodeWithLibjpeg(width, height, shape.h, shape.v);
      const std::string what = std::string(shape.name) + " " + std::to_string(width);
      std::vector<uint32_t> pages[2];
      for (bool plain : {true, false}) {
        SetUp();
        JpegDrawOptions options;
        options.plainPaths = plain;
        DrawJpegFile(path.c_str(), kPicturePage, options);
        pages[plain] = WindowPixels();
      }
      EXPECT_EQ(Differences(pages[0], pages[1]), 0) << what;
      EXPECT_GT(Differences(pages[0], std::vector<uint32_t>(800 * 600, 0)), 100000) << what;

      for (bool plain : {true, false}) {
        SetUp();
        OpenState state(ReadWholeFile(path));
        state->plainPaths = plain;
        RunMarkerLoop(*state);
        QueueKey(13);
        DecodeScan(*state);
        pages[plain] = WindowPixels();
        EXPECT_EQ(ReadKeyCode(), 13);
      }
      EXPECT_EQ(Differences(pages[0], pages[1]), 0) << what << " stopped";
    }
}

// --- Damaged files ----------------------------------------------------------------------

// Changed bytes, cut files and stray markers in every fixture: whatever the
// damage, the decoder stays within its record (the sanitizer build checks
// that) and comes to an end.
TEST_F(JpegFiles, DamagedFilesAreDrawnWithoutFault) {
  std::mt19937 random(5);
  for (const char* name : {"colour-444.jpg", "colour-422.jpg", "colour-420.jpg", "grey.jpg",
                           "restart-every-3-mcus.jpg", "progressive.jpg", "arithmetic.jpg",
                           "arithmetic-progressive.jpg"}) {
    const Bytes original = ReadWholeFile(std::string(JPEG_FIXTURES "/") + name);
    for (int round = 0; round < 150; ++round) {
      Bytes bytes = original;
      const int changes = 1 + random() % 8;
      for (int i = 0; i < changes; ++i) {
        const size_t at = random() % bytes.size();
        switch (random() % 4) {
          case 0:
            bytes[at] = static_cast<uint8_t>(random());
            break;
          case 1:
            bytes[at] ^= static_cast<uint8_t>(1 << random() % 8);
            break;
          case 2:
            bytes.insert(bytes.begin() + at, {0xFF, static_cast<uint8_t>(random())});
            break;
          default:
            bytes.resize(std::max<size_t>(at, 1));
        }
      }
      DrawJpegFile(WriteTestFile(bytes).c_str(), kPicturePage, {});
    }
  }
}

}  // namespace
