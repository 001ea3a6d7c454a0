// Photos whose Exif segment says how they are turned: drawn as they are
// seen, against libjpeg-turbo's decode turned the same way, for every
// orientation of every kind of picture; and Exif segments that say nothing
// (damaged, the thumbnail's tag, no tag), drawn as if there were none.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "jpeg/jpeg_decoder.h"
#include "jpeg/tests/jpeg_exif_file.h"
#include "jpeg/tests/jpeg_reference.h"
#include "jpeg/tests/jpeg_test_file.h"
#include "jpeg/tests/jpeg_window_fixture.h"
#include "window/graph_inspect.h"
#include "window/graph_window.h"

namespace {

class JpegOrientation : public OffscreenRgbWindowTest {};

std::vector<uint32_t> PageOf(const std::string& path) {
  ClearGraphWindow();
  DrawJpegFile(path.c_str(), 0, {});
  std::vector<uint32_t> pixels;
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) pixels.push_back(GraphPagePixel(0, x, y));
  return pixels;
}

// 4:2:0, 4:2:2 and 4:4:4 (the first-scan path's kinds when not turned),
// greyscale, progressive, and one larger than the window (several picture
// pixels on one window pixel); each orientation in both byte orders.
TEST_F(JpegOrientation, EveryOrientationOfEveryKindStandsAsSeen) {
  const char* const pictures[] = {"colour-420.jpg", "colour-422.jpg",  "colour-444.jpg",
                                  "grey.jpg",       "progressive.jpg", "larger-than-window.jpg"};
  for (const char* name : pictures) {
    const Bytes file = ReadWholeFile(std::string(SAMPLE_PICTURES "/") + name);
    const Picture stored = DecodeWithLibjpeg(std::string(SAMPLE_PICTURES "/") + name);
    ASSERT_GT(stored.width, 0) << name;
    for (int orientation = 1; orientation <= 8; ++orientation) {
      const bool bigEndian = orientation % 2 == 0;
      const std::string path =
          WriteTestFile(WithExif(file, ExifOrientation(orientation, bigEndian)));
      ClearGraphWindow();
      DrawJpegFile(path.c_str(), 0, {});
      const double psnr = Psnr(
          TurnedPicture(stored, orientation),
          LastPlotted(stored.width, stored.height, stored.mcuWidth, stored.mcuHeight, orientation));
      EXPECT_GE(psnr, 40.0) << name << " orientation " << orientation;
    }
  }
}

// What leaves a picture as it is stored: each is drawn as the same file
// without the segment. A tag turned the other way (6 for an upright one)
// shows that the comparison sees a turn.
TEST_F(JpegOrientation, SegmentsWithoutAUsableTagLeaveThePictureAsStored) {
  const Bytes file = ReadWholeFile(SAMPLE_PICTURES "/colour-420.jpg");
  const std::vector<uint32_t> stored = PageOf(WriteTestFile(file));
  const Bytes six = ExifOrientation(6, true);
  struct Case {
    const char* what;
    Bytes exif;
  };
  Bytes cut(six.begin(), six.end() - 8);  // the value and the next offset
  Bytes pastTheSegment = six;
  pastTheSegment[13] = 0x7F;  // the first directory's offset, far beyond the segment
  Bytes noExifName = six;
  noExifName[0] = 'X';
  Bytes longType = six;
  longType[6 + 8 + 2 + 3] = 4;  // the entry's type: LONG, not SHORT
  Bytes nine = six;
  nine[6 + 8 + 2 + 9] = 9;  // no orientation has the number 9
  const Case cases[] = {
      {"tag 1", ExifOrientation(1, false)},
      {"cut inside the entry", cut},
      {"first directory past the segment", pastTheSegment},
      {"not named Exif", noExifName},
      {"tag of another type", longType},
      {"tag 9", nine},
      {"tag only in the thumbnail's directory", ExifOrientationOfThumbnail(6, false)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PageOf(WriteTestFile(WithExif(file, c.exif))), stored) << c.what;
  EXPECT_NE(PageOf(WriteTestFile(WithExif(file, six))), stored);
}

}  // namespace
