// The browser's load path on pictures larger than its picture box, and on
// small files whose headers claim enormous ones. Runs in the form test's
// program, on Qt's off-screen platform.
#include "picture-browser/picture_reader.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <fstream>
#include <string>

#include "picture-browser/picture_fit.h"
#include "picture-browser/tests/picture_files.h"

namespace {

class ReadPictureFileTest : public testing::Test {
 protected:
  QString Path(const QString& name) const { return folder_.filePath(name); }

  QTemporaryDir folder_;
};

bool Near(QColor a, QColor b, int tolerance) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

// Six cells, three across and two down: red, green, blue, white, a grey
// ramp from left to right and one from top to bottom. Compared at the
// cells' centres, two ways of scaling it agree however they filter.
QImage CellPicture(int width, int height) {
  QImage picture(width, height, QImage::Format_RGB32);
  QPainter painter(&picture);
  const int w = width / 3, h = height / 2;
  painter.fillRect(0, 0, w, h, QColor(200, 30, 30));
  painter.fillRect(w, 0, w, h, QColor(30, 200, 30));
  painter.fillRect(2 * w, 0, width - 2 * w, h, QColor(30, 30, 200));
  painter.fillRect(0, h, w, height - h, Qt::white);
  QLinearGradient across(w, 0, 2 * w, 0), down(0, h, 0, height);
  for (QLinearGradient* ramp : {&across, &down}) {
    ramp->setColorAt(0, Qt::black);
    ramp->setColorAt(1, Qt::white);
  }
  painter.fillRect(w, h, w, height - h, across);
  painter.fillRect(2 * w, h, width - 2 * w, height - h, down);
  return picture;
}

void ExpectSameAtCellCentres(const QImage& read, const QImage& reference, int tolerance) {
  for (int row = 0; row < 2; ++row)
    for (int column = 0; column < 3; ++column) {
      const QPoint centre((2 * column + 1) * read.width() / 6, (2 * row + 1) * read.height() / 4);
      EXPECT_TRUE(Near(read.pixelColor(centre), reference.pixelColor(centre), tolerance))
          << "cell " << column << "," << row << ": " << read.pixelColor(centre).name().toStdString()
          << " where the full picture scaled down has "
          << reference.pixelColor(centre).name().toStdString();
    }
}

TEST_F(ReadPictureFileTest, DecodesLargerPicturesAtTheSizeTheBoxDrawsThem) {
  const struct {
    const char* name;
    const char* format;
    int width, height;
    bool progressive;
  } cases[] = {
      {"a little larger.jpg", "jpeg", 1000, 750, false},  // decoded at 6/8, then smoothed
      {"wide.jpg", "jpeg", 3000, 1000, false},           {"tall.jpg", "jpeg", 1200, 4000, false},
      {"camera.jpg", "jpeg", 6000, 4000, false},  // decoded at 1/8
      {"progressive.jpg", "jpeg", 3000, 2000, true},     {"wide.png", "png", 2000, 1000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QImageWriter writer(Path(c.name), c.format);
    writer.setQuality(90);
    writer.setProgressiveScanWrite(c.progressive);
    ASSERT_TRUE(writer.write(CellPicture(c.width, c.height)));

    const QImage read = ReadPictureFile(Path(c.name));
    const DrawnRect drawn = FitPicture(c.width, c.height);
    ASSERT_EQ(read.size(), QSize(drawn.width, drawn.height));
    // The whole picture decoded by the same reader, then scaled smoothly.
    const QImage whole = QImageReader(Path(c.name), c.format).read();
    ASSERT_EQ(whole.size(), QSize(c.width, c.height));
    const QImage reference =
        whole.scaled(read.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    ExpectSameAtCellCentres(read, reference, 8);
  }
}

TEST_F(ReadPictureFileTest, LeavesPicturesTheBoxDoesNotShrinkAsTheyAre) {
  const struct {
    const char* name;
    const char* format;
    int width, height;
  } cases[] = {
      {"small.jpg", "jpeg", 640, 480},
      {"the box's size.jpg", "jpeg", 744, 552},
      {"small.png", "png", 300, 200},
      {"thinner than a pixel when drawn.png", "png", 2000, 2},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(WriteSolidPicture(Path(c.name), c.format, c.width, c.height, Qt::darkCyan));
    EXPECT_EQ(ReadPictureFile(Path(c.name)).size(), QSize(c.width, c.height)) << c.name;
  }
}

TEST_F(ReadPictureFileTest, ShowsPhotosAndPanoramasTooLargeToHoldWhole) {
  // At 32 bits a pixel these take 160 MiB, 381 MiB and 3 GiB: more than
  // Qt's default limit, and the panorama more than the browser's. Decoded
  // scaled, none of them is ever held whole.
  const QColor colour(40, 110, 190);
  const struct {
    const char* name;
    int width, height;
  } cases[] = {
      {"42 megapixels.jpg", 7500, 5600},
      {"100 megapixels.jpg", 12247, 8165},
      {"panorama.jpg", 40000, 20000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteSolidJpeg(Path(c.name), c.width, c.height, colour));
    const QImage read = ReadPictureFile(Path(c.name));
    const DrawnRect drawn = FitPicture(c.width, c.height);
    ASSERT_EQ(read.size(), QSize(drawn.width, drawn.height));
    for (QPoint p : {QPoint(0, 0), QPoint(read.width() - 1, read.height() - 1),
                     QPoint(read.width() / 2, read.height() / 2)})
      EXPECT_TRUE(Near(read.pixelColor(p), colour, 2))
          << "at " << p.x() << "," << p.y() << ": " << read.pixelColor(p).name().toStdString();
  }
}

TEST_F(ReadPictureFileTest, HoldsWholePicturesOfReadersThatCannotScale) {
  // 42 megapixels as TIFF: 160 MiB, which Qt's default limit refuses.
  QImage picture(7500, 5600, QImage::Format_RGB32);
  picture.fill(QColor(90, 60, 30));
  QImageWriter writer(Path("42 megapixels.tif"), "tiff");
  writer.setCompression(1);  // LZW: a few hundred kilobytes of one colour
  ASSERT_TRUE(writer.write(picture));
  const QImage read = ReadPictureFile(Path("42 megapixels.tif"));
  EXPECT_EQ(read.size(), picture.size());
  EXPECT_EQ(read.pixelColor(7499, 5599), QColor(90, 60, 30));
}

// A small progressive JPEG file whose frame header claims width x height.
QByteArray ProgressiveJpegClaiming(int width, int height) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setProgressiveScanWrite(true);
  QImage picture(16, 16, QImage::Format_RGB32);
  picture.fill(Qt::gray);
  if (!writer.write(picture)) return {};
  const qsizetype frame = bytes.indexOf("\xff\xc2");
  if (frame < 0) return {};
  const char size[] = {static_cast<char>(height >> 8), static_cast<char>(height & 0xff),
                       static_cast<char>(width >> 8), static_cast<char>(width & 0xff)};
  bytes.replace(frame + 5, 4, size, 4);
  return bytes;
}

QByteArray BigEndian32(quint32 value) {
  const char bytes[] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                        static_cast<char>(value >> 8), static_cast<char>(value)};
  return QByteArray(bytes, 4);
}

// 64 bytes: a table of contents whose one entry claims 4 GiB, and the start
// of a PNG icon where that entry's data begins.
QByteArray IcnsNamingAnEntryOf4GiB() {
  const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + QByteArray(16, '\0');
  const QByteArray icon = "ic08" + BigEndian32(8 + png.size()) + png;
  const QByteArray table = "TOC " + BigEndian32(16) + "ic08" + BigEndian32(0xfffffff8);
  return "icns" + BigEndian32(8 + table.size() + icon.size()) + table + icon;
}

TEST_F(ReadPictureFileTest, RefusesSmallFilesThatClaimHugePicturesWithoutAskingForTheMemory) {
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      // Its table of contents names an entry of 4 GiB, which Qt's reader
      // would read into one buffer.
      {"table of contents.icns", IcnsNamingAnEntryOf4GiB()},
      // Decoded at 1/8 its picture takes 264 MiB, but every coefficient of
      // a progressive file is kept: 12 GiB.
      {"progressive.jpg", ProgressiveJpegClaiming(65000, 65000)},
      // 14 GiB of picture for a reader that cannot scale.
      {"header only.ppm", "P6\n60000 60000\n255\n\x80\x80\x80"},
  };
  const long long before = ProcessStatusMb("VmPeak:");
  for (const auto& c : cases) {
    QFile file(Path(c.name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(c.bytes) == c.bytes.size());
    file.close();
    EXPECT_TRUE(ReadPictureFile(Path(c.name)).isNull()) << c.name;
    EXPECT_LT(ProcessStatusMb("VmPeak:") - before, 256) << c.name;
  }
}

}  // namespace
