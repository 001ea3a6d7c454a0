#include "picture-browser/picture_reader.h"

#include <QFile>
#include <QImageReader>
#include <cstring>

#include "picture-browser/picture_fit.h"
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

// The requests a reader makes besides its picture, which Qt's limit does
// not see (reader_memory.h).
bool AsksForMoreThanTheLimit(QIODevice& device, const char* format) {
  if (std::strcmp(format, "jpeg") == 0)
    return JpegWholePictureStoreBytes(device) > kPictureMemoryLimit;
  if (std::strcmp(format, "icns") == 0) return IcnsTableOverrunsFile(device);
  return false;
}

}  // namespace

QImage ReadPictureFrom(QIODevice& device, const char* format) {
  // Qt keeps the limit for the whole process; setting it with every read
  // keeps the program, its tests and the fuzz target on the same one.
  QImageReader::setAllocationLimit(kPictureMemoryLimitMb);
  if (AsksForMoreThanTheLimit(device, format)) return {};
  QImageReader reader(&device, format);
  reader.setAutoDetectImageFormat(false);
  // Readers that scale hold only the smaller picture, and the limit applies
  // to it: the JPEG reader decodes to the nearest eighth of the size at or
  // above the one asked for and smooths the rest of the way (at its default
  // quality), the PNG reader scales row by row.
  if (reader.supportsOption(QImageIOHandler::ScaledSize)) {
    const QSize scaled = ScaledDecodeSize(reader.size());
    if (scaled.isValid()) reader.setScaledSize(scaled);
  }
  // A reader that fails part way may leave a picture of the full size behind,
  // most of it never written: it counts as no picture.
  QImage picture;
  if (!reader.read(&picture)) return {};
  return picture;
}

QImage ReadPictureFile(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const char* format = ReaderFormatOfFile(fileName.toStdString());
  if (!format) return {};
  return ReadPictureFrom(file, format);
}
