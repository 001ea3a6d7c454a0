// Writes the picture fuzz target's seeds into a folder: for every extension
// the target picks, a small picture in that format, behind the byte that
// picks it; and the two kinds read in front of Qt's readers, a plain PBM
// file whose bits touch and a BMP file with a 56-byte header.
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <string>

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
  } else if (!WritePicture(scratch, format, RampPicture())) {
    return {};
  }
  QFile file(scratch);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QByteArray bytes = file.readAll();
  file.remove();
  return bytes;
}

// A 2x2 BMP file with a 56-byte header: 32 bits a pixel in bit fields with
// an alpha mask.
QByteArray BmpWithV3Header() {
  QByteArray bmp;
  auto little = [&bmp](quint32 value, int length) {
    for (int i = 0; i < length; ++i) bmp.append(static_cast<char>(value >> (8 * i)));
  };
  bmp.append("BM");
  for (quint32 field : {14u + 56 + 16, 0u, 14u + 56}) little(field, 4);
  for (quint32 field : {56u, 2u, 2u}) little(field, 4);
  little(1, 2);
  little(32, 2);
  for (quint32 field : {3u, 16u, 2835u, 2835u, 0u, 0u, 0xff0000u, 0xff00u, 0xffu, 0xff000000u,
                        0xffff0000u, 0xff00ff00u, 0x800000ffu, 0xffffffffu})
    little(field, 4);
  return bmp;
}

bool WriteSeed(const QString& path, size_t extension, const QByteArray& bytes) {
  QFile seed(path);
  return seed.open(QIODevice::WriteOnly) && seed.putChar(static_cast<char>(extension)) &&
         seed.write(bytes) == bytes.size();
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
    const QString path = folder + "/" + kPictureExtensions[i];
    if (!WriteSeed(path, i, bytes)) {
      std::fprintf(stderr, "make-picture-seeds: cannot write %s\n", qPrintable(path));
      return 1;
    }
  }
  const struct {
    const char* name;
    const char* extension;
    QByteArray bytes;
  } kinds[] = {
      {"pbm-bits-touching", "pbm", "P1\n# bits without blanks\n5 3\n10110\n01001\n11100\n"},
      {"bmp-56-byte-header", "bmp", BmpWithV3Header()},
  };
  for (const auto& kind : kinds) {
    size_t extension = 0;
    while (std::string(kPictureExtensions[extension]) != kind.extension) ++extension;
    if (!WriteSeed(folder + "/" + kind.name, extension, kind.bytes)) {
      std::fprintf(stderr, "make-picture-seeds: cannot write %s\n", kind.name);
      return 1;
    }
  }
  return 0;
}
