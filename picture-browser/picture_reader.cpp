#include "picture-browser/picture_reader.h"

#include <QFile>
#include <QImageReader>

#include "picture-browser/reader_formats.h"

QImage ReadPictureFrom(QIODevice& device, const char* format) {
  QImageReader reader(&device, format);
  reader.setAutoDetectImageFormat(false);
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
