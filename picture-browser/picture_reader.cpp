#include "picture-browser/picture_reader.h"

#include <QFile>
#include <QImageReader>
#include <cstring>
#include <string>
#include <vector>

#include "picture-browser/heif_reader.h"
#include "picture-browser/jxl_reader.h"
#include "picture-browser/picture_fit.h"
#include "picture-browser/picture_orientation.h"
#include "picture-browser/reader_fixes.h"
#include "picture-browser/reader_formats.h"
#include "picture-browser/reader_memory.h"

namespace {

constexpr long long kPictureMemoryLimit = static_cast<long long>(kPictureMemoryLimitMb) << 20;

// The size to ask of a reader that scales while it decodes: the rectangle
// the box draws a picture of `size` in, when that is smaller. FitPicture
// gives that rectangle back for a picture of its size, so the picture lands
// where it did; the reader averages its pixels where the painter would pick
// one of them. Invalid when the box enlarges the picture or draws it at its
// size, and for pictures so thin that they are drawn no pixel wide or high.
QSize ScaledDecodeSize(QSize size) {
  if (size.width() <= 0 || size.height() <= 0) return {};
  const DrawnRect drawn = FitPicture(size.width(), size.height());
  if (drawn.width <= 0 || drawn.height <= 0) return {};
  if (drawn.width >= size.width() && drawn.height >= size.height()) return {};
  return {drawn.width, drawn.height};
}

// The size an SVG picture is rendered at: the rectangle the box draws it
// in, larger or smaller than its own size, so that it is drawn sharp.
QSize DrawnSize(QSize size) {
  if (size.width() <= 0 || size.height() <= 0) return {};
  const DrawnRect drawn = FitPicture(size.width(), size.height());
  if (drawn.width <= 0 || drawn.height <= 0) return {};
  return {drawn.width, drawn.height};
}

bool Is(const char* format, const char* name) {
  return std::strcmp(format, name) == 0;
}

// Files Qt's reader must not be given: requests a reader makes besides its
// picture, which Qt's limit does not see (reader_memory.h), and a TGA file
// that its reader would show half made (reader_fixes.h).
bool RefusedBeforeReading(QIODevice& device, const char* format) {
  if (Is(format, "jpeg")) return JpegWholePictureStoreBytes(device) > kPictureMemoryLimit;
  if (Is(format, "icns")) return IcnsTableOverrunsFile(device);
  if (Is(format, "tga")) return TgaShorterThanItsPixels(device);
  return false;
}

QImage ReadWithQt(QIODevice& device, const char* format) {
  if (RefusedBeforeReading(device, format)) return {};
  // Qt's WebP reader does not apply the file's orientation: it is read here.
  const QImageIOHandler::Transformations webpTurn = Is(format, "webp")
                                                        ? OrientationTurn(WebpOrientation(device))
                                                        : QImageIOHandler::TransformationNone;
  QImageReader reader(&device, format);
  reader.setAutoDetectImageFormat(false);
  // The JPEG and TIFF readers turn the picture as its orientation tag says,
  // after decoding it at the scaled size asked: that size is the drawn one
  // turned back.
  reader.setAutoTransform(true);
  const QImageIOHandler::Transformations turn = reader.transformation();
  if (Is(format, "svg") || Is(format, "svgz")) {
    const QSize drawn = DrawnSize(reader.size());
    if (drawn.isValid()) reader.setScaledSize(drawn);
  } else if (reader.supportsOption(QImageIOHandler::ScaledSize)) {
    // Readers that scale hold only the smaller picture, and the limit
    // applies to it: the JPEG reader decodes to the nearest eighth of the
    // size at or above the one asked for and smooths the rest of the way
    // (at its default quality), the PNG reader scales row by row.
    const QSize scaled = ScaledDecodeSize(TurnedSize(reader.size(), turn));
    if (scaled.isValid()) reader.setScaledSize(TurnedSize(scaled, turn));
  }
  // A reader that fails part way may leave a picture of the full size behind,
  // most of it never written: it counts as no picture.
  QImage picture;
  if (!reader.read(&picture)) return {};
  return webpTurn == QImageIOHandler::TransformationNone ? picture : TurnPicture(picture, webpTurn);
}

}  // namespace

QImage ReadPictureFrom(QIODevice& device, const char* format) {
  // Qt keeps the limit for the whole process; setting it with every read
  // keeps the program, its tests and the fuzz target on the same one.
  QImageReader::setAllocationLimit(kPictureMemoryLimitMb);
  if (Is(format, "heic") || Is(format, "avif")) return ReadHeifPicture(device);
  if (Is(format, "jxl")) return ReadJxlPicture(device);
  if (Is(format, "pbm") && IsPackedPlainPbm(device)) return ReadPlainPbm(device);
  if (Is(format, "bmp") && HasBmpV3Header(device)) return ReadBmpV3(device);
  return ReadWithQt(device, format);
}

QImage ReadPictureFile(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const char* format = ReaderFormatOfFile(fileName.toStdString());
  if (!format) return {};
  return ReadPictureFrom(file, format);
}

std::vector<std::string> PresentReaderFormats() {
  std::vector<std::string> present;
  for (const QByteArray& format : QImageReader::supportedImageFormats())
    present.push_back(format.toStdString());
  if (HeifDecodesHevc()) present.push_back("heic");
  if (HeifDecodesAv1()) present.push_back("avif");
  present.push_back("jxl");  // libjxl is linked, and reads every file
  return present;
}
