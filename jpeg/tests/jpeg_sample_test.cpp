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
#include <tuple>
#include <vector>

#include "jpeg/jpeg_decoder.h"
#include "jpeg/jpeg_every_picture.h"
#include "jpeg/jpeg_every_scan.h"
#include "jpeg/jpeg_every_store.h"
#include "jpeg/jpeg_first_draw.h"
#include "jpeg/jpeg_first_helper_parts.h"
#include "jpeg/jpeg_first_helper_ring.h"
#include "jpeg/jpeg_kinds.h"
#include "jpeg/tests/jpeg_exif_file.h"
#include "jpeg/tests/jpeg_plain_stages.h"
#include "jpeg/tests/jpeg_reference.h"
#include "jpeg/tests/jpeg_test_file.h"
#include "jpeg/tests/jpeg_test_state.h"
#include "jpeg/tests/jpeg_window_fixture.h"
#include "window/graph_inspect.h"
#include "window/graph_window.h"

namespace {

class JpegFiles : public OffscreenRgbWindowTest {};

// --- Against libjpeg-turbo ---------------------------------------------------------------

struct SampleCase {
  const char* name;
  int mcuWidth, mcuHeight;
  double floor;  // dB; measured value in the comment
};

// The 5-bit basis table and the two-digit colour conversion keep the decoder
// a little off libjpeg-turbo's accurate decode. Measured PSNR (RGB, every
// pixel, the larger picture where its pixels land): colour-444 44.3 dB,
// colour-422 44.3, colour-420 44.2, grey 51.0, restart-every-5-mcus 44.2,
// larger-than-window 44.1, with-comment 44.0.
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
    Picture reference;
    const double psnr = DrawnPsnr(path, &reference, c.mcuWidth, c.mcuHeight);
    ASSERT_GT(reference.width, 0) << path;
    std::printf("%-26s PSNR %.1f dB\n", c.name, psnr);
    EXPECT_GE(psnr, c.floor) << c.name;
  }
}

// Every kind of file the first-scan path does not draw right, through the
// path of every scan. Measured PSNR: progressive sample 44.2 dB; fixtures:
// progressive 42.1, progressive-grey 48.7, progressive-separate-dc 43.5,
// progressive-restarts 42.8, progressive-411 42.5, progressive-ycck 42.4,
// the four sequential multi-scan files 42.1-42.8, colour-411 42.5,
// colour-410 42.2, colour-3x1 42.3, chroma-finer-than-luma 42.5, rgb and
// rgb-by-ids 47.0, cmyk 46.3, cmyk-without-adobe 46.4, ycck 42.4.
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
    Picture reference;
    const double psnr = DrawnPsnr(c.name, &reference, c.mcuWidth, c.mcuHeight);
    ASSERT_GT(reference.width, 0) << c.name;
    std::printf("%-70s PSNR %.1f dB\n", c.name, psnr);
    EXPECT_GE(psnr, c.floor) << c.name;
  }
}

// Files cut after each of their scans and in the middle of each, against
// libjpeg-turbo's decode of the same cut file: both keep the scans that
// arrived whole and what the cut one brought, and leave the rest of its
// blocks as the scans before made them. Where no scan brought any data
// libjpeg-turbo draws grey and this decoder nothing, as the first-scan path
// ends a picture after the MCU under way: those pixels are left out.
// Measured PSNR: 42.0 dB and above.
TEST_F(JpegFiles, CutFilesDrawWhatArrived) {
  const SampleCase cases[] = {
      {"progressive.jpg", 16, 16, 40},
      {"progressive-grey.jpg", 8, 8, 40},
      {"progressive-separate-dc.jpg", 8, 8, 40},
      {"progressive-restarts.jpg", 16, 8, 40},
      {"sequential-scan-per-component.jpg", 16, 16, 40},
      {"sequential-two-scans.jpg", 16, 16, 40},
      {"cmyk.jpg", 8, 8, 40},
  };
  for (const SampleCase& c : cases) {
    const Bytes file = ReadWholeFile(std::string(JPEG_FIXTURES "/") + c.name);
    const std::vector<size_t> scans = ScanHeaderOffsets(file);
    ASSERT_FALSE(scans.empty()) << c.name;
    // In the middle of each scan's data, and at its end (before the tables
    // of the next scan, which libjpeg-turbo cannot take cut).
    std::vector<size_t> cuts;
    for (size_t scan : scans) {
      const size_t start = scan + 2 + (file[scan + 2] << 8 | file[scan + 3]);
      size_t end = start;
      while (end + 1 < file.size() &&
             !(file[end] == 0xFF && file[end + 1] != 0 && (file[end + 1] & 0xF8) != 0xD0))
        ++end;
      // Not right before a restart marker: there libjpeg-turbo decodes one
      // more MCU from no data (zero bits), which this decoder leaves as it
      // was.
      size_t middle = (start + end) / 2;
      if (file[middle] == 0xFF) --middle;
      cuts.push_back(middle);
      cuts.push_back(end);
    }
    for (size_t cut : cuts) {
      SetUp();
      const std::string path = WriteTestFile(Bytes(file.begin(), file.begin() + cut));
      const Picture reference = DecodeWithLibjpeg(path);
      DrawJpegFile(path.c_str(), kPicturePage, {});
      const uint32_t unpainted = 0;
      const double psnr =
          Psnr(reference, LastPlotted(reference.width, reference.height, c.mcuWidth, c.mcuHeight),
               &unpainted);
      std::printf("%-36s cut at %5zu of %5zu: PSNR %.1f dB\n", c.name, cut, file.size(), psnr);
      EXPECT_GE(psnr, c.floor) << c.name << " cut at " << cut;
    }
  }
}

TEST_F(JpegFiles, FastAndPlainPathsDrawTheSameSamples) {
  for (const char* name : {"colour-444.jpg", "colour-420.jpg", "larger-than-window.jpg"}) {
    const std::string path = std::string(SAMPLE_PICTURES "/") + name;
    SetUp();
    JpegDrawOptions plainOptions;
    plainOptions.plainStages = &kJpegPlainStages;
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
// or greyscale when h is 0; sequential, or in libjpeg-turbo's usual
// progressive scans.
std::string EncodeWithLibjpeg(int width, int height, int h, int v, bool progressive = false,
                              int restartRows = 0) {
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
  if (progressive) jpeg_simple_progression(&info);
  info.restart_in_rows = restartRows;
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

// The window after DrawJpegFile of the file, with the fast paths
// (pages[false]) and with the plain ones (pages[true]).
void DrawPlainAndFast(const std::string& path, std::vector<uint32_t> (&pages)[2]) {
  for (bool plain : {true, false}) {
    CloseGraphWindow();
    OpenGraphWindow(kRgbDriver, kMode800x600, "T");
    JpegDrawOptions options;
    options.plainStages = plain ? &kJpegPlainStages : nullptr;
    DrawJpegFile(path.c_str(), kPicturePage, options);
    pages[plain] = WindowPixels();
  }
}

// Without a trace the fast paths plot only the pixels that stay on the page;
// the page must come out the same, whole and when a key stops the scan after
// its first MCU. The widest picture has more MCU columns than the column
// plans made when the scan starts hold: its MCUs are planned one by one.
TEST_F(JpegFiles, FastPathsLeaveTheSamePageForPicturesLargerThanTheWindow) {
  struct Shape {
    const char* name;
    int h, v;
  };
  for (const Shape& shape : {Shape{"4:4:4", 1, 1}, Shape{"4:2:2", 2, 1}, Shape{"4:2:0", 2, 2},
                             Shape{"4:4:0", 1, 2}, Shape{"greyscale", 0, 0}})
    for (const auto& [width, height] :
         {std::pair{901, 653}, std::pair{1650, 300}, std::pair{16500, 64}}) {
      const std::string path = EncodeWithLibjpeg(width, height, shape.h, shape.v);
      const std::string what = std::string(shape.name) + " " + std::to_string(width);
      std::vector<uint32_t> pages[2];
      DrawPlainAndFast(path, pages);
      EXPECT_EQ(Differences(pages[0], pages[1]), 0) << what;
      // (The widest is a strip about 800 by 3 pixels.)
      EXPECT_GT(Differences(pages[0], std::vector<uint32_t>(800 * 600, 0)),
                width > 8192 ? 1000 : 100000)
          << what;

      for (bool plain : {true, false}) {
        SetUp();
        OpenState state(ReadWholeFile(path));
        state->plain = plain ? &kJpegPlainStages : nullptr;
        RunMarkerLoop(*state);
        QueueKey(13);
        DecodeScan(*state);
        pages[plain] = WindowPixels();
        EXPECT_EQ(ReadKeyCode(), 13);
      }
      EXPECT_EQ(Differences(pages[0], pages[1]), 0) << what << " stopped";
    }
}

// The fast paths, whose entropy decoding runs ahead on a second core, end a
// file cut short or damaged after the same MCU as the plain ones: the same
// page, for cuts within the first rows, the middle and the last row, with
// and without restart markers, and for bytes overwritten mid-scan.
// Turned by an Exif tag (mirrored, a quarter round, across the other
// diagonal), the first-scan path's fast drawing (the helper's too) leaves the
// same page as its plain drawing, for pictures smaller and larger than the
// window.
TEST_F(JpegFiles, FastPathsLeaveTheSamePageForTurnedPictures) {
  for (const auto& [h, v] : {std::pair{1, 1}, std::pair{2, 1}, std::pair{2, 2}, std::pair{0, 0}})
    for (const auto& [width, height] : {std::pair{500, 333}, std::pair{1210, 650}})
      for (const int orientation : {2, 6, 7}) {
        const std::string path =
            WriteTestFile(WithExif(ReadWholeFile(EncodeWithLibjpeg(width, height, h, v)),
                                   ExifOrientation(orientation, orientation == 6)));
        std::vector<uint32_t> pages[2];
        DrawPlainAndFast(path, pages);
        const std::string what = std::to_string(h) + "x" + std::to_string(v) + " " +
                                 std::to_string(width) + " orientation " +
                                 std::to_string(orientation);
        EXPECT_EQ(Differences(pages[0], pages[1]), 0) << what;
        EXPECT_GT(Differences(pages[0], std::vector<uint32_t>(800 * 600, 0)), 100000) << what;
      }
}

TEST_F(JpegFiles, FastPathsEndCutAndDamagedFilesWhereThePlainOnesDo) {
  const Bytes restarts = ReadWholeFile(SAMPLE_PICTURES "/restart-every-5-mcus.jpg");
  const Bytes large = ReadWholeFile(EncodeWithLibjpeg(1650, 300, 2, 2));
  for (const Bytes* whole : {&restarts, &large})
    for (double cut : {0.1, 0.5, 0.97, -0.5}) {
      Bytes file = *whole;
      const size_t at = static_cast<size_t>(file.size() * (cut < 0 ? -cut : cut));
      if (cut > 0) {
        file.resize(at);
      } else {
        for (size_t i = at; i < at + 40 && i + 2 < file.size(); ++i) file[i] = 0x5A;
      }
      const std::string path = WriteTestFile(file);
      const std::string what = std::to_string(whole->size()) + " bytes, " + std::to_string(cut);
      std::vector<uint32_t> pages[2];
      DrawPlainAndFast(path, pages);
      EXPECT_EQ(Differences(pages[0], pages[1]), 0) << what;
      EXPECT_GT(Differences(pages[0], std::vector<uint32_t>(800 * 600, 0)), 0) << what;
    }
}

// The drawing may decode the first MCUs itself and hand the decoding over to
// the helper at any MCU (where the helper is awake, when it is used as far
// as it is available): the page is the same whatever MCU that is, within a
// restart interval too, and when the helper is never used. A helper that
// falls behind (a busy machine gives it no core for a while) gives the
// stream back at the last MCU it told of, and the drawing goes on alone from
// there: the page is the same wherever that happens. So it is when the
// drawing tries the helper on a stretch of MCUs and another alone, and then
// takes the helper again or goes on alone; when the drawing sleeps each
// time it catches up with the helper, until the helper wakes it or, late,
// does not; and when the drawing pauses, and the helper, the ring full,
// waits for it.
TEST_F(JpegFiles, TheHelperTakingOverAtAnyMcuLeavesTheSamePage) {
  struct HelperCase {
    int from, lateFrom;
    int trialMcus = 0;
    int8_t verdict = kHelperTrialMeasured;
    bool napsAlways = false;
    int pausesEvery = 0;
  };
  for (const auto& [h, v, restartRows] :
       {std::tuple{2, 1, 0}, std::tuple{2, 2, 3}, std::tuple{0, 0, 0}, std::tuple{1, 1, 1}}) {
    const std::string path = EncodeWithLibjpeg(1650, 1300, h, v, false, restartRows);
    std::vector<uint32_t> plain;
    for (const HelperCase& c :
         std::initializer_list<HelperCase>{{0, -1},
                                           {0, -1},
                                           {1, -1},
                                           {37, -1},
                                           {1000, -1},
                                           {5000, -1},
                                           {-1, -1},
                                           {0, 0},
                                           {0, 1},
                                           {0, 37},
                                           {0, 500},
                                           {37, 5000},
                                           {0, -1, 37, kHelperAfterTrial},
                                           {5, -1, 300, kHelperAfterTrial},
                                           {0, -1, 37, kAloneAfterTrial},
                                           {-1, -1, 37, kHelperAfterTrial},
                                           {-1, -1, 0, kHelperTrialMeasured},
                                           {0, -1, 0, kHelperTrialMeasured, true},
                                           {0, 500, 0, kHelperTrialMeasured, true},
                                           {-1, -1, 37, kHelperAfterTrial, true},
                                           {0, -1, 0, kHelperTrialMeasured, false, 700},
                                           {0, 1500, 0, kHelperTrialMeasured, false, 700},
                                           {-1, -1, 37, kHelperAfterTrial, false, 700}}) {
      SetUp();
      OpenState state(ReadWholeFile(path));
      RunMarkerLoop(*state);
      state->plain = plain.empty() ? &kJpegPlainStages : nullptr;
      state->helperFrom = c.from;
      state->helperLateFrom = c.lateFrom;
      state->helperTrialMcus = c.trialMcus;
      state->helperTrialVerdict = c.verdict;
      state->helperNapsAlways = c.napsAlways;
      state->drawingPausesEvery = c.pausesEvery;
      DecodeScan(*state);
      if (plain.empty()) {
        plain = WindowPixels();
        continue;
      }
      EXPECT_EQ(Differences(plain, WindowPixels()), 0)
          << h << v << " from MCU " << c.from << ", late from MCU " << c.lateFrom << ", trial "
          << c.trialMcus << " verdict " << int{c.verdict} << (c.napsAlways ? ", naps" : "")
          << ", pauses every " << c.pausesEvery;
    }
  }
}

// A scan does not wait for a helper that is still on the last one (it was
// late, and the drawing took its stream back): the drawing decodes that scan
// alone, the same page. A scan whose helper is wanted from a given MCU waits
// for it, once it is done.
TEST_F(JpegFiles, AScanDoesNotWaitForAHelperStillOnTheLastOne) {
  if (!TwoCores()) GTEST_SKIP() << "one core: no helper";
  const std::string path = EncodeWithLibjpeg(320, 256, 2, 2);
  std::vector<uint32_t> pages[3];
  jpegHelperHeld = true;
  for (int i = 0; i < 3; ++i) {
    if (i == 2) jpegHelperHeld = false;
    SetUp();
    OpenState state(ReadWholeFile(path));
    RunMarkerLoop(*state);
    state->helperFrom = i == 1 ? -1 : 0;
    state->helperLateFrom = i == 0 ? 0 : -1;
    DecodeScan(*state);
    pages[i] = WindowPixels();
    // Still held on the first scan: the second was not waiting for it.
    if (i == 1) {
      EXPECT_LT(HelperRing().finished.load(), HelperRing().lastJoined);
    }
  }
  EXPECT_EQ(Differences(pages[0], pages[1]), 0);
  EXPECT_EQ(Differences(pages[0], pages[2]), 0);
  EXPECT_GT(Differences(pages[0], std::vector<uint32_t>(800 * 600, 0)), 0);
}

// --- The path of every scan: keys and the store's bound ------------------------------------

long LitPixels() {
  long lit = 0;
  for (uint32_t pixel : WindowPixels()) lit += pixel != 0;
  return lit;
}

// A key that waits when the scans start stops them within a few hundred
// MCUs, and stays in the queue for the program's wait loop. A picture drawn
// from the store is drawn only when its scans are done, so nothing is; one
// whose first scan holds every component is drawn MCU by MCU and stops
// after the first.
TEST_F(JpegFiles, WaitingKeyStopsThePathOfEveryScanAtOnce) {
  const struct {
    std::string path;
    int scans;     // in the file
    long mostLit;  // pixels drawn before the key is seen
  } cases[] = {
      {EncodeWithLibjpeg(1650, 300, 2, 2, true), 10, 0},
      {EncodeWithLibjpeg(1650, 300, 0, 0, true), 6, 0},
      {JPEG_FIXTURES "/sequential-scan-per-component.jpg", 3, 0},
      {JPEG_FIXTURES "/colour-411.jpg", 1, 32 * 8},
  };
  for (const auto& c : cases) {
    SetUp();
    OpenState state(ReadWholeFile(c.path));
    ASSERT_EQ(RunMarkerLoop(*state), 0xDA) << c.path;
    QueueKey(13);
    DecodeEveryScan(*state, true);
    EXPECT_EQ(state->picture.scansDecoded, 1) << c.path;
    EXPECT_LT(state->picture.mcusWithData, 1100) << c.path;
    EXPECT_LE(LitPixels(), c.mostLit) << c.path;
    EXPECT_TRUE(KeyWaiting()) << c.path;
    EXPECT_EQ(ReadKeyCode(), 13) << c.path;
  }
}

// How DecodeEveryScan would keep the picture of this file.
JpegStoreMode StoreModeOf(const std::string& path, int64_t bound) {
  OpenState state(ReadWholeFile(path));
  state->storeBound = bound;
  RunMarkerLoop(*state);
  LayOutPicture(*state);
  PlacePictureLines(state->frame, state->placement);
  return PlanCoefficientStore(*state, false).mode;
}

// A picture whose every block would pass the store's bound keeps only the
// blocks that hold pixels of the finished page: the page must be the same
// as with every block kept. Lower still, the picture is a message.
TEST_F(JpegFiles, SparseStoreDrawsTheSamePageAsAWholeOne) {
  // 16000 x 120 pixels: 3.8-11.5 MB of coefficients, of which the 800 x 6
  // window pixels need under 3 MB.
  // Also turned by an Exif tag: half round, and a quarter (the picture's
  // columns then land on window rows).
  const int64_t bound = int64_t{3} << 20;
  for (const auto& [h, v, orientation] :
       {std::tuple{2, 2, 1}, std::tuple{1, 1, 1}, std::tuple{0, 0, 1}, std::tuple{2, 2, 3},
        std::tuple{2, 2, 6}}) {
    std::string path = EncodeWithLibjpeg(16000, 120, h, v, true);
    if (orientation != 1)
      path = WriteTestFile(WithExif(ReadWholeFile(path), ExifOrientation(orientation, true)));
    ASSERT_EQ(StoreModeOf(path, bound), JpegStoreMode::kSparse) << h;
    std::vector<uint32_t> pages[2];
    for (const bool sparse : {false, true}) {
      SetUp();
      OpenState state(ReadWholeFile(path));
      state->storeBound = sparse ? bound : kJpegStoreBound;
      ASSERT_EQ(RunMarkerLoop(*state), 0xDA);
      DecodeEveryScan(*state, true);
      pages[sparse] = WindowPixels();
    }
    // Turned a quarter, the picture is 4.5 pixels wide and 599 high.
    EXPECT_GT(Differences(pages[0], std::vector<uint32_t>(800 * 600, 0)),
              orientation == 6 ? 2500 : 3000)
        << h;
    EXPECT_EQ(Differences(pages[0], pages[1]), 0) << h << " orientation " << orientation;
  }
  const std::string path = EncodeWithLibjpeg(16000, 120, 2, 2, true);
  ASSERT_EQ(StoreModeOf(path, 100000), JpegStoreMode::kNone);
  SetUp();
  OpenState state(ReadWholeFile(path));
  state->storeBound = 100000;
  RunMarkerLoop(*state);
  DecodeEveryScan(*state, true);
  EXPECT_GT(LitPixels(), 0) << "the message";
  EXPECT_LT(LitPixels(), 3000) << "the message alone";
}

// A progressive file of a kilobyte that declares 22500 x 33300 pixels: its
// whole store would take 2.2 GB; the sparse one takes 234 MB (most of it a
// mask of non-zero coefficients per block, whose pages are touched only as
// the scans reach them), and the picture is drawn, not refused.
TEST_F(JpegFiles, HugeDeclaredPictureIsKeptWithinTheBound) {
  OpenState state(ReadWholeFile(JPEG_FIXTURES "/progressive-22500x33300.jpg"));
  ASSERT_EQ(RunMarkerLoop(*state), 0xDA);
  LayOutPicture(*state);
  PlacePictureLines(state->frame, state->placement);
  const JpegStorePlan plan = PlanCoefficientStore(*state, false);
  EXPECT_EQ(plan.mode, JpegStoreMode::kSparse);
  EXPECT_LE(plan.bytes, kJpegStoreBound);
  std::printf("sparse store of 22500 x 33300: %lld bytes\n", static_cast<long long>(plan.bytes));
  SetUp();
  DrawJpegFile(JPEG_FIXTURES "/progressive-22500x33300.jpg", kPicturePage, {});
  // The data covers a corner of 48 x 32 pixels, a pixel or two of the page;
  // a message would light hundreds.
  EXPECT_LT(LitPixels(), 20);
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
