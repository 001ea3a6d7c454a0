// Photos stand upright: each Exif orientation value, in each format that
// carries one, turns the picture as the value says; the large-photo path
// fits a turned photo by its turned size; a damaged Exif block turns
// nothing. Runs in the form test's program, on Qt's off-screen platform.
#include <gtest/gtest.h>

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include "picture-browser/picture_fit.h"
#include "picture-browser/picture_reader.h"
#include "picture-browser/tests/picture_files.h"

namespace {

const QColor kRed(220, 20, 20), kGreen(20, 200, 20), kBlue(20, 20, 220), kWhite(250, 250, 250);

// Stored with red top left, green top right, blue bottom left and white
// bottom right, in quarters.
QImage StoredQuarters(int width, int height) {
  QImage picture(width, height, QImage::Format_RGB32);
  QPainter painter(&picture);
  painter.fillRect(0, 0, width / 2, height / 2, kRed);
  painter.fillRect(width / 2, 0, width - width / 2, height / 2, kGreen);
  painter.fillRect(0, height / 2, width / 2, height - height / 2, kBlue);
  painter.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, kWhite);
  return picture;
}

struct Corners {
  QColor topLeft, topRight, bottomLeft, bottomRight;
};

// What each value shows in the corners, by what row 0 and column 0 of the
// stored picture are on screen.
const struct {
  int orientation;
  Corners shown;
} kUpright[] = {
    {1, {kRed, kGreen, kBlue, kWhite}},  // row 0 at the top, column 0 at the left
    {2, {kGreen, kRed, kWhite, kBlue}},  // top, right
    {3, {kWhite, kBlue, kGreen, kRed}},  // bottom, right
    {4, {kBlue, kWhite, kRed, kGreen}},  // bottom, left
    {5, {kRed, kBlue, kGreen, kWhite}},  // left, top
    {6, {kBlue, kRed, kWhite, kGreen}},  // right, top
    {7, {kWhite, kGreen, kBlue, kRed}},  // right, bottom
    {8, {kGreen, kWhite, kRed, kBlue}},  // left, bottom
};

bool Near(QColor a, QColor b, int tolerance) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

// The corners, a few pixels in, where a lossy coding keeps the colour.
void ExpectCorners(const QImage& read, const Corners& expected, int tolerance) {
  const int right = read.width() - 3, bottom = read.height() - 3;
  const struct {
    const char* name;
    QPoint at;
    QColor colour;
  } corners[] = {{"top left", {2, 2}, expected.topLeft},
                 {"top right", {right, 2}, expected.topRight},
                 {"bottom left", {2, bottom}, expected.bottomLeft},
                 {"bottom right", {right, bottom}, expected.bottomRight}};
  for (const auto& c : corners)
    EXPECT_TRUE(Near(read.pixelColor(c.at), c.colour, tolerance))
        << c.name << ": " << read.pixelColor(c.at).name().toStdString() << " where "
        << c.colour.name().toStdString() << " belongs";
}

class PictureOrientationTest : public testing::Test {
 protected:
  QString Path(const QString& name) const { return folder_.filePath(name); }

  QTemporaryDir folder_;
};

TEST_F(PictureOrientationTest, EachOrientationValueTurnsThePictureUpright) {
  const struct {
    const char* format;
    const char* extension;
    int tolerance;  // JPEG is lossy; libheif codes the colours as YCbCr
  } formats[] = {
      {"jpeg", "jpg", 12},  {"tiff", "tif", 0},   {"webp", "webp", 0},
      {"heic", "heic", 12}, {"avif", "avif", 12}, {"jxl", "jxl", 0},
  };
  const QImage stored = StoredQuarters(64, 32);
  for (const auto& f : formats)
    for (const auto& u : kUpright) {
      const QString name = QString("%1-%2.%3").arg(f.format).arg(u.orientation).arg(f.extension);
      SCOPED_TRACE(name.toStdString());
      ASSERT_TRUE(WriteOrientedPicture(Path(name), f.format, stored, u.orientation));
      const QImage read = ReadPictureFile(Path(name));
      ASSERT_EQ(read.size(), u.orientation >= 5 ? QSize(32, 64) : QSize(64, 32));
      ExpectCorners(read, u.shown, f.tolerance);
    }
}

TEST_F(PictureOrientationTest, ALargeTurnedPhotoIsDecodedAtTheSizeItsTurnedFitDraws) {
  // 3000x2000 stored: turned a quarter it is drawn 368x552, not the 744x496
  // of the stored size; turned half it keeps that.
  const QImage stored = StoredQuarters(3000, 2000);
  for (const auto& u : kUpright) {
    const QString name = QString("photo-%1.jpg").arg(u.orientation);
    SCOPED_TRACE(name.toStdString());
    ASSERT_TRUE(WriteOrientedPicture(Path(name), "jpeg", stored, u.orientation));
    const QImage read = ReadPictureFile(Path(name));
    const bool quarter = u.orientation >= 5;
    const DrawnRect drawn = quarter ? FitPicture(2000, 3000) : FitPicture(3000, 2000);
    ASSERT_EQ(read.size(), QSize(drawn.width, drawn.height));
    ExpectCorners(read, u.shown, 12);
  }
}

// The block of an Exif segment damaged in each way a file can be.
QByteArray Damaged(const char* how, bool bigEndian) {
  QByteArray exif = ExifOrientationBlock(6, bigEndian);
  const QByteArray what(how);
  auto put16 = [&](qsizetype at, int value) {
    exif[at + (bigEndian ? 0 : 1)] = static_cast<char>(value >> 8);
    exif[at + (bigEndian ? 1 : 0)] = static_cast<char>(value & 0xff);
  };
  if (what == "cut short") exif.truncate(16);
  if (what == "unknown byte order") exif.replace(0, 2, "XY");
  if (what == "directory past the end") put16(bigEndian ? 6 : 4, 5000);
  if (what == "value 9") put16(18, 9);
  if (what == "value 0") put16(18, 0);
  if (what == "32-bit value") put16(12, 4);
  if (what == "empty") exif.clear();
  return exif;
}

TEST_F(PictureOrientationTest, ADamagedExifBlockTurnsNothing) {
  const QImage stored = StoredQuarters(64, 32);
  const Corners asStored = {kRed, kGreen, kBlue, kWhite};
  for (const char* how : {"cut short", "unknown byte order", "directory past the end", "value 9",
                          "value 0", "32-bit value", "empty"}) {
    SCOPED_TRACE(how);
    const struct {
      const char* name;
      QByteArray bytes;
      int tolerance;
    } files[] = {
        {"damaged.jpg", JpegWithExif(stored, QByteArray("Exif\0\0", 6) + Damaged(how, true)), 12},
        {"damaged.webp", WebpWithExif(stored, Damaged(how, false)), 0},
    };
    for (const auto& f : files) {
      SCOPED_TRACE(f.name);
      QFile file(Path(f.name));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(f.bytes) == f.bytes.size());
      file.close();
      const QImage read = ReadPictureFile(Path(f.name));
      ASSERT_EQ(read.size(), QSize(64, 32));
      ExpectCorners(read, asStored, f.tolerance);
    }
  }
}

}  // namespace
