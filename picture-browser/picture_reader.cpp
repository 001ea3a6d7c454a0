#include "picture-browser/picture_reader.h"

#include <QFile>
#include <QImageReader>

#include "picture-browser/reader_formats.h"

QImage ReadPictureFrom(QIODevice& device, const char* format) {
  QImageReader reader(&device, format);
  reader.setAutoDetectImageFormat(false);
  QImage picture;
  reader.read(&picture);
  return picture;
}

QImage ReadPictureFile(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const char* format = ReaderFormatOfFile(fileName.toStdString());
  if (!format) return {};
  return ReadPictureFrom(file, format);
}
