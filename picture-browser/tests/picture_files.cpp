#include "picture-browser/tests/picture_files.h"

#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <vector>

namespace {

// A GIF of one colour whose picture data is LZW codes of three bits that
// never grow: a clear code before every two pixels keeps the code table
// from reaching eight entries.
QByteArray SolidGif(int width, int height, QColor colour) {
  QByteArray gif("GIF89a");
  auto word = [&gif](int value) {
    gif.append(static_cast<char>(value & 0xff));
    gif.append(static_cast<char>(value >> 8));
  };
  word(width);
  word(height);
  gif.append(static_cast<char>(0x80));  // a global table of two colours
  gif.append('\0');                     // background colour
  gif.append('\0');                     // aspect ratio
  for (int i = 0; i < 2; ++i) {
    gif.append(static_cast<char>(colour.red()));
    gif.append(static_cast<char>(colour.green()));
    gif.append(static_cast<char>(colour.blue()));
  }
  gif.append(',');
  word(0);
  word(0);
  word(width);
  word(height);
  gif.append('\0');  // no local table, not interlaced

  const int kClear = 4, kEnd = 5;
  std::vector<unsigned char> data;
  unsigned bits = 0;
  int count = 0;
  auto code = [&](unsigned value) {
    bits |= value << count;
    count += 3;
    while (count >= 8) {
      data.push_back(static_cast<unsigned char>(bits & 0xff));
      bits >>= 8;
      count -= 8;
    }
  };
  const long pixels = static_cast<long>(width) * height;
  for (long i = 0; i < pixels; ++i) {
    if (i % 2 == 0) code(kClear);
    code(0);
  }
  code(kEnd);
  if (count > 0) data.push_back(static_cast<unsigned char>(bits & 0xff));

  gif.append('\2');  // minimum code size
  for (size_t at = 0; at < data.size(); at += 255) {
    const size_t size = std::min<size_t>(255, data.size() - at);
    gif.append(static_cast<char>(size));
    gif.append(reinterpret_cast<const char*>(&data[at]), static_cast<qsizetype>(size));
  }
  gif.append('\0');
  gif.append(';');
  return gif;
}

}  // namespace

bool WriteSolidPicture(const QString& path, const char* format, int width, int height,
                       QColor colour) {
  if (QByteArray(format) == "gif") {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(SolidGif(width, height, colour)) > 0;
  }
  QImage picture(width, height, QImage::Format_RGB32);
  picture.fill(colour);
  QImageWriter writer(path, format);
  return writer.write(picture);
}
