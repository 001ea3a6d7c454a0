// The formats added to the first ten (WebP, TGA, SVG, HEIC, AVIF, JPEG XL),
// the two kinds of PBM and BMP file that Qt's readers refuse, and files of
// the added formats that are damaged or claim enormous pictures. Runs in the
// form test's program, on Qt's off-screen platform.
#include <gtest/gtest.h>
#include <jxl/decode.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "picture-browser/heif_reader.h"
#include "picture-browser/jxl_reader.h"
#include "picture-browser/picture_fit.h"
#include "picture-browser/picture_reader.h"
#include "picture-browser/tests/picture_files.h"

namespace {

class PictureKindsTest : public testing::Test {
 protected:
  QString Path(const QString& name) const { return folder_.filePath(name); }

  void WriteFile(const QString& name, const QByteArray& bytes) {
    QFile file(Path(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
  }

  QByteArray FileBytes(const QString& name) const {
    QFile file(Path(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  QTemporaryDir folder_;
};

bool Near(QColor a, QColor b, int tolerance) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

const QColor kColours[4] = {QColor(200, 30, 30), QColor(30, 200, 30), QColor(30, 30, 200),
                            QColor(240, 240, 240)};

// Four quarters: kColours in reading order.
QImage Quarters(int width, int height) {
  QImage picture(width, height, QImage::Format_RGB32);
  QPainter painter(&picture);
  for (int i = 0; i < 4; ++i)
    painter.fillRect(i % 2 * width / 2, i / 2 * height / 2, width / 2, height / 2, kColours[i]);
  return picture;
}

TEST_F(PictureKindsTest, ReadsEachAddedFormat) {
  const struct {
    const char* name;
    const char* format;
    int tolerance;  // libheif codes the colours as YCbCr
    QSize read;     // SVG is rendered at the size the box draws it
  } cases[] = {
      {"quarters.webp", "webp", 0, {64, 32}}, {"quarters.tga", "tga", 0, {64, 32}},
      {"quarters.svg", "svg", 0, {744, 372}}, {"quarters.svgz", "svgz", 0, {744, 372}},
      {"quarters.heic", "heic", 8, {64, 32}}, {"quarters.HEIF", "heic", 8, {64, 32}},
      {"quarters.avif", "avif", 8, {64, 32}}, {"quarters.jxl", "jxl", 0, {64, 32}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WritePicture(Path(c.name), c.format, Quarters(64, 32)));
    const QImage read = ReadPictureFile(Path(c.name));
    ASSERT_EQ(read.size(), c.read);
    for (int i = 0; i < 4; ++i) {
      const QPoint centre((2 * (i % 2) + 1) * read.width() / 4,
                          (2 * (i / 2) + 1) * read.height() / 4);
      EXPECT_TRUE(Near(read.pixelColor(centre), kColours[i], c.tolerance))
          << "quarter " << i << ": " << read.pixelColor(centre).name().toStdString();
    }
  }
}

TEST_F(PictureKindsTest, ReadsGreyJpegXlAsGrey) {
  QImage ramp(16, 4, QImage::Format_Grayscale8);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 16; ++x) ramp.scanLine(y)[x] = static_cast<uchar>(x * 17);
  ASSERT_TRUE(WritePicture(Path("ramp.jxl"), "jxl", ramp));
  const QImage read = ReadPictureFile(Path("ramp.jxl"));
  ASSERT_EQ(read.size(), QSize(16, 4));
  for (int x = 0; x < 16; ++x)
    EXPECT_EQ(read.pixelColor(x, 3), QColor(x * 17, x * 17, x * 17)) << "at " << x;
}

// Eight by six squares of one unit, in two colours like a chess board.
QByteArray Board(const char* size) {
  QByteArray svg = QByteArray("<svg xmlns='http://www.w3.org/2000/svg' ") + size +
                   " viewBox='0 0 8 6'><rect width='8' height='6' fill='#0000ff'/>";
  for (int y = 0; y < 6; ++y)
    for (int x = y % 2; x < 8; x += 2)
      svg += QString("<rect x='%1' y='%2' width='1' height='1' fill='#ffff00'/>")
                 .arg(x)
                 .arg(y)
                 .toUtf8();
  return svg + "</svg>";
}

TEST_F(PictureKindsTest, RendersSvgAtTheDrawnSizeSharpWhetherEnlargedOrReduced) {
  // Drawn 736x552: squares of 92 pixels, every pixel of one colour or the
  // other right up to their edges (a small picture stretched would blend
  // them there).
  for (const char* size : {"width='8' height='6'", "width='8000' height='6000'"}) {
    SCOPED_TRACE(size);
    WriteFile("board.svg", Board(size));
    const QImage read = ReadPictureFile(Path("board.svg"));
    ASSERT_EQ(read.size(), QSize(736, 552));
    long blended = 0;
    for (int y = 0; y < read.height(); y += 7)
      for (int x = 0; x < read.width(); ++x) {
        const bool yellow = (x / 92 + y / 92) % 2 == 0;
        blended += read.pixel(x, y) != (yellow ? qRgb(255, 255, 0) : qRgb(0, 0, 255));
      }
    EXPECT_EQ(blended, 0);
  }
}

// A 5x3 plain PBM picture, 1 for black, as ImageMagick reads these files.
const char* const kPbmRows[] = {"10110", "01001", "11100"};

void ExpectPbmRows(const QImage& read) {
  ASSERT_EQ(read.size(), QSize(5, 3));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x)
      EXPECT_EQ(read.pixel(x, y), kPbmRows[y][x] == '1' ? qRgb(0, 0, 0) : qRgb(255, 255, 255))
          << "at " << x << "," << y;
}

TEST_F(PictureKindsTest, ReadsPlainPbmWhoseBitsTouch) {
  const struct {
    const char* name;
    const char* text;
  } cases[] = {
      {"a line a row.pbm", "P1\n# packed\n5 3\n10110\n01001\n11100\n"},
      {"one line.pbm", "P1 5 3 101100100111100"},
      {"blanks here and there.pbm", "P1\n5 3\n10 110 0\n1001\n1 1100\n"},
      // Blanks between every bit: Qt's reader, as before.
      {"blanks between bits.pbm", "P1\n5 3\n1 0 1 1 0\n0 1 0 0 1\n1 1 1 0 0\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(c.name, c.text);
    ExpectPbmRows(ReadPictureFile(Path(c.name)));
  }
}

TEST_F(PictureKindsTest, RefusesPlainPbmWhoseBitsTouchButEndEarlyOrAreNoBits) {
  for (const char* text : {"P1\n5 3\n10110\n01001\n1110", "P1\n5 3\n10110\n01201\n11100\n",
                           "P1\n5 3\n10110\n01x01\n11100\n", "P1\n99999999 99999999\n10110\n"}) {
    WriteFile("bad.pbm", text);
    EXPECT_TRUE(ReadPictureFile(Path("bad.pbm")).isNull()) << text;
  }
}

QByteArray Little(quint32 value, int length) {
  QByteArray bytes;
  for (int i = 0; i < length; ++i) bytes.append(static_cast<char>(value >> (8 * i)));
  return bytes;
}

// A 2x2 BMP file with a 56-byte info header: the masks red, green, blue and
// alpha, a palette, and the rows bottom first.
QByteArray BmpV3(int bits, int compression, std::vector<quint32> masks, const QByteArray& palette,
                 const QByteArray& rows) {
  QByteArray info = Little(56, 4) + Little(2, 4) + Little(2, 4) + Little(1, 2) + Little(bits, 2) +
                    Little(compression, 4) + Little(rows.size(), 4) + Little(2835, 4) +
                    Little(2835, 4) + Little(palette.size() / 4, 4) + Little(0, 4);
  for (quint32 mask : masks) info += Little(mask, 4);
  const QByteArray body = info + palette + rows;
  return "BM" + Little(14 + body.size(), 4) + Little(0, 4) + Little(14 + 56 + palette.size(), 4) +
         body;
}

TEST_F(PictureKindsTest, ReadsBmpWithA56ByteHeaderAsImageMagickShowsIt) {
  const QByteArray rows32 =
      Little(0xffff0000, 4) + Little(0xff00ff00, 4) + Little(0x800000ff, 4) + Little(0xffffffff, 4);
  const QByteArray rows24("\0\0\xff\0\xff\0\0\0\xff\0\0\xff\xff\xff\0\0", 16);
  const QByteArray palette("\0\0\xff\0\0\xff\0\0\xff\0\0\0\xff\xff\xff\0", 16);
  const quint32 bitFields = 3;
  const quint32 argb[] = {0xff0000, 0xff00, 0xff, 0xff000000};
  // What ImageMagick shows for each: top row blue and white, bottom row red
  // and green; the alpha mask counts with bit fields only.
  const QColor blue(0, 0, 255), white(255, 255, 255), red(255, 0, 0), green(0, 255, 0);
  const struct {
    const char* name;
    QByteArray bytes;
    QColor topLeft;
    // Qt's reader widens 5 and 6 bits to 8 with zeros below (31 is 248),
    // in every 16-bit BMP file; ImageMagick scales them (31 is 255).
    int tolerance;
  } cases[] = {
      {"32 bits, bit fields with alpha.bmp",
       BmpV3(32, bitFields, {argb[0], argb[1], argb[2], argb[3]}, {}, rows32),
       QColor(0, 0, 255, 128), 0},
      {"32 bits, alpha mask but no bit fields.bmp",
       BmpV3(32, 0, {argb[0], argb[1], argb[2], argb[3]}, {}, rows32), blue, 0},
      {"16 bits, 565.bmp",
       BmpV3(16, bitFields, {0xf800, 0x07e0, 0x001f, 0}, {},
             Little(0xf800, 2) + Little(0x07e0, 2) + Little(0x001f, 2) + Little(0xffff, 2)),
       blue, 7},
      {"24 bits.bmp", BmpV3(24, 0, {0, 0, 0, 0}, {}, rows24), blue, 0},
      {"8 bits, palette.bmp", BmpV3(8, 0, {0, 0, 0, 0}, palette, QByteArray("\0\1\0\0\2\3\0\0", 8)),
       blue, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(c.name, c.bytes);
    const QImage read = ReadPictureFile(Path(c.name));
    ASSERT_EQ(read.size(), QSize(2, 2));
    const QColor shown[] = {read.pixelColor(0, 0), read.pixelColor(1, 0), read.pixelColor(0, 1),
                            read.pixelColor(1, 1)};
    const QColor expected[] = {c.topLeft, white, red, green};
    for (int i = 0; i < 4; ++i)
      EXPECT_TRUE(Near(shown[i], expected[i], c.tolerance))
          << "pixel " << i << ": " << shown[i].name(QColor::HexArgb).toStdString();
  }
}

TEST_F(PictureKindsTest, RefusesBmpWithA56ByteHeaderWhosePixelsStartInsideIt) {
  QByteArray bytes = BmpV3(24, 0, {0, 0, 0, 0}, {}, QByteArray(16, '\x40'));
  bytes.replace(10, 4, Little(40, 4));
  WriteFile("overlapping.bmp", bytes);
  EXPECT_TRUE(ReadPictureFile(Path("overlapping.bmp")).isNull());
}

TEST_F(PictureKindsTest, RefusesDamagedFilesOfTheAddedFormats) {
  const struct {
    const char* name;
    const char* format;
  } formats[] = {{"a.webp", "webp"}, {"a.tga", "tga"},   {"a.svg", "svg"}, {"a.svgz", "svgz"},
                 {"a.heic", "heic"}, {"a.avif", "avif"}, {"a.jxl", "jxl"}};
  QRandomGenerator random(28);
  for (const auto& f : formats) {
    ASSERT_TRUE(WritePicture(Path(f.name), f.format, Quarters(64, 32))) << f.name;
    const QByteArray whole = FileBytes(f.name);
    QByteArray noise(300, '\0');
    for (char& byte : noise) byte = static_cast<char>(random.bounded(256));
    const struct {
      const char* how;
      QByteArray bytes;
    } damaged[] = {
        {"empty", {}},
        {"noise", noise},
        {"its first 16 bytes", whole.left(16)},
        {"cut in half", whole.left(whole.size() / 2)},
        {"its start followed by noise", whole.left(whole.size() / 3) + noise},
    };
    for (const auto& d : damaged) {
      WriteFile(f.name, d.bytes);
      EXPECT_TRUE(ReadPictureFile(Path(f.name)).isNull()) << f.name << ": " << d.how;
    }
  }
}

QByteArray BigEndian32(quint32 value) {
  const char bytes[] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                        static_cast<char>(value >> 8), static_cast<char>(value)};
  return QByteArray(bytes, 4);
}

// A small HEIF file whose every size box ("ispe") claims width x height.
QByteArray HeifClaiming(QByteArray bytes, quint32 width, quint32 height) {
  for (qsizetype at = bytes.indexOf("ispe"); at >= 0; at = bytes.indexOf("ispe", at + 4))
    bytes.replace(at + 8, 8, BigEndian32(width) + BigEndian32(height));
  return bytes;
}

// Bits of a JPEG XL header, lowest bit of each byte first.
struct JxlBits {
  QByteArray bytes;
  int count = 0;
};

void PutJxlBits(JxlBits& bits, quint32 value, int length) {
  for (int i = 0; i < length; ++i, ++bits.count) {
    if (bits.count % 8 == 0) bits.bytes.append('\0');
    if (value >> i & 1)
      bits.bytes[bits.count / 8] =
          static_cast<char>(bits.bytes[bits.count / 8] | 1 << (bits.count % 8));
  }
}

// A JPEG XL codestream whose size header claims width x height, followed
// by the frames of a small lossy file: its headers (16x16, default metadata
// and default transform data) take 11 bits after the signature, and its
// frames start at byte 4.
QByteArray JxlClaiming(const QByteArray& small, quint32 width, quint32 height) {
  if (!small.startsWith("\xff\x0a\x43\x06")) return {};
  JxlBits bits;
  PutJxlBits(bits, 0x0aff, 16);
  PutJxlBits(bits, 0, 1);  // not a multiple of 8 below 256
  PutJxlBits(bits, 3, 2);  // the height less 1 in 30 bits
  PutJxlBits(bits, height - 1, 30);
  PutJxlBits(bits, 0, 3);  // no ratio: the width follows
  PutJxlBits(bits, 3, 2);
  PutJxlBits(bits, width - 1, 30);
  PutJxlBits(bits, 1, 1);  // default metadata
  PutJxlBits(bits, 1, 1);  // default transform data
  return bits.bytes + small.mid(4);
}

// The size a JPEG XL file's header declares, as libjxl reads it.
QSize JxlDeclaredSize(const QByteArray& bytes) {
  JxlDecoder* decoder = JxlDecoderCreate(nullptr);
  JxlDecoderSubscribeEvents(decoder, JXL_DEC_BASIC_INFO);
  JxlDecoderSetInput(decoder, reinterpret_cast<const uint8_t*>(bytes.constData()),
                     static_cast<size_t>(bytes.size()));
  JxlBasicInfo info{};
  const bool read = JxlDecoderProcessInput(decoder) == JXL_DEC_BASIC_INFO &&
                    JxlDecoderGetBasicInfo(decoder, &info) == JXL_DEC_SUCCESS;
  JxlDecoderDestroy(decoder);
  return read ? QSize(static_cast<int>(info.xsize), static_cast<int>(info.ysize)) : QSize();
}

QByteArray WebpCanvasClaiming(const QByteArray& simple, quint32 width, quint32 height) {
  QByteArray body = "WEBPVP8X" + Little(10, 4) + QByteArray(4, '\0') + Little(width - 1, 3) +
                    Little(height - 1, 3) + simple.mid(12);
  return "RIFF" + Little(body.size(), 4) + body;
}

TEST_F(PictureKindsTest, RefusesSmallFilesOfTheAddedFormatsThatClaimHugePictures) {
  const QImage small = Quarters(16, 16);
  for (const auto& [name, format] :
       {std::pair{"small.heic", "heic"}, std::pair{"small.avif", "avif"},
        std::pair{"small.webp", "webp"}})
    ASSERT_TRUE(WritePicture(Path(name), format, small)) << name;
  const QByteArray jxl = JxlClaiming(LossyJxl(small), 12000, 9000);
  ASSERT_EQ(JxlDeclaredSize(jxl), QSize(12000, 9000));
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      // 192 megapixels, whose decoding would take about 1.3 GiB.
      {"192 megapixels.heic", HeifClaiming(FileBytes("small.heic"), 16000, 12000)},
      {"192 megapixels.avif", HeifClaiming(FileBytes("small.avif"), 16000, 12000)},
      {"108 megapixels.jxl", jxl},
      // A canvas of 2^48 pixels around a picture of 16x16.
      {"huge canvas.webp", WebpCanvasClaiming(FileBytes("small.webp"), 1 << 24, 1 << 24)},
  };
  const long long before = ProcessStatusMb("VmPeak:");
  for (const auto& c : cases) {
    WriteFile(c.name, c.bytes);
    EXPECT_TRUE(ReadPictureFile(Path(c.name)).isNull()) << c.name;
    EXPECT_LT(ProcessStatusMb("VmPeak:") - before, 256) << c.name;
  }
}

// A real 100-megapixel HEIC photo (of one colour, so that it is made in a
// moment, by another process so that making it leaves this one's memory
// alone) is shown at the box's size, the decoding within the memory bound.
TEST_F(PictureKindsTest, ReadsA100MegapixelHeicWithinTheMemoryBound) {
  const pid_t maker = fork();
  if (maker == 0)
    _exit(WriteSolidPicture(Path("100 megapixels.heic"), "heic", 10000, 10000,
                            QColor(0x20, 0x60, 0xc0))
              ? 0
              : 1);
  int status = -1;
  waitpid(maker, &status, 0);
  ASSERT_EQ(status, 0) << "the photo was not made";
  const long long before = ProcessStatusMb("VmHWM:");
  const QImage picture = ReadPictureFile(Path("100 megapixels.heic"));
  const long long grown = ProcessStatusMb("VmHWM:") - before;
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(picture.size(), QSize(552, 552));
  EXPECT_LE(qAbs(qBlue(picture.pixel(276, 276)) - 0xc0), 4);
  EXPECT_LT(grown, kPictureMemoryLimitMb);
  std::printf("a 100-megapixel HEIC photo: the process's peak grew by %lld MiB\n", grown);
}

TEST(DecodeBytes, OfTheLargestClaimsAreAboveTheLimitNotWrappedBelowIt) {
  // A JPEG XL header may claim 2^32 - 1 pixels each way and 4100 channels,
  // a HEIF file 2^31 - 1 each way.
  constexpr long long kLimit = static_cast<long long>(kPictureMemoryLimitMb) << 20;
  EXPECT_GT(JxlDecodeBytes(4294967295LL, 4294967295LL, 4100), kLimit);
  EXPECT_GT(JxlDecodeBytes(1LL << 31, 1LL << 31, 3), kLimit);
  EXPECT_GT(HeifDecodeBytes(2147483647LL, 2147483647LL, 16, true), kLimit);
  EXPECT_LT(HeifDecodeBytes(4000, 3000, 8, false), kLimit);
  EXPECT_LT(JxlDecodeBytes(4000, 3000, 3), kLimit);
}

}  // namespace
