// Writes the picture fuzz target's seeds into a folder: for every extension
// the target picks, a small picture in that format, behind the byte that
// picks it.
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <cstdio>

#include "picture-browser/reader_formats.h"
#include "picture-browser/tests/picture_files.h"
#include "tests/fuzz/picture_extensions.h"

namespace {

// A 7x5 picture with a colour ramp and a half-transparent corner.
QImage RampPicture() {
  QImage picture(7, 5, QImage::Format_ARGB32);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      picture.setPixel(x, y, qRgba(x * 36, y * 60, 255 - x * 30, x < 2 && y < 2 ? 128 : 255));
  return picture;
}

QByteArray Encode(const char* format, const QString& scratch) {
  if (QByteArray(format) == "gif") {
    if (!WriteSolidPicture(scratch, format, 7, 5, QColor(30, 160, 90))) return {};
  } else {
    QImageWriter writer(scratch, format);
    if (!writer.write(RampPicture())) return {};
  }
  QFile file(scratch);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QByteArray bytes = file.readAll();
  file.remove();
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-picture-seeds <folder>\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  const QString folder = QString::fromLocal8Bit(argv[1]);
  for (size_t i = 0; i < kPictureExtensionCount; ++i) {
    const char* format = ReaderFormatOfFile(std::string("picture.") + kPictureExtensions[i]);
    const QByteArray bytes = Encode(format, folder + "/scratch");
    if (bytes.isEmpty()) {
      std::fprintf(stderr, "make-picture-seeds: cannot write a %s picture\n", format);
      return 1;
    }
    QFile seed(folder + "/" + kPictureExtensions[i]);
    if (!seed.open(QIODevice::WriteOnly) || !seed.putChar(static_cast<char>(i)) ||
        seed.write(bytes) != bytes.size()) {
      std::fprintf(stderr, "make-picture-seeds: cannot write %s\n", qPrintable(seed.fileName()));
      return 1;
    }
  }
  return 0;
}
