// A helper of the on-screen test of picture-browser:
//   picture_probe make OUT.png|OUT.jpg WIDTH HEIGHT RRGGBB
//       writes a picture of one colour (a JPEG of any size in a moment)
//   picture_probe make OUT.EXT WIDTH HEIGHT RRGGBB
//       the same in any other format the browser reads, by its extension
//       (webp, tga, svg, svgz, heic, avif, jxl, ...)
//   picture_probe turned OUT.jpg|OUT.heic|... WIDTH HEIGHT ORIENTATION TOP BOTTOM
//       writes a picture stored WIDTH x HEIGHT, its top half one colour and
//       its bottom half another, with an orientation tag (1 to 8)
//   picture_probe pixel SHOT.png X Y RRGGBB [TOLERANCE]
//       exit 0 when that pixel of a screen shot has the colour
//   picture_probe fills SHOT.png LEFT TOP WIDTH HEIGHT RRGGBB [TOLERANCE]
//       exit 0 when the colour fills exactly that rectangle of a screen shot:
//       every pixel inside has it, no pixel of the ring just around it has it
//       (each channel within TOLERANCE of it, 0 unless given)
#include <QColor>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "picture-browser/reader_formats.h"
#include "picture-browser/tests/picture_files.h"

namespace {

int Make(char** argv) {
  const QString path = argv[2];
  const int width = std::atoi(argv[3]), height = std::atoi(argv[4]);
  const QColor colour(QString("#") + argv[5]);
  if (path.endsWith(".jpg")) return WriteSolidJpeg(path, width, height, colour) ? 0 : 2;
  const char* format = ReaderFormatOfFile(path.toStdString());
  return format && WriteSolidPicture(path, format, width, height, colour) ? 0 : 2;
}

int Turned(char** argv) {
  const QString path = argv[2];
  const int width = std::atoi(argv[3]), height = std::atoi(argv[4]);
  QImage stored(width, height, QImage::Format_RGB32);
  stored.fill(QColor(QString("#") + argv[6]));
  QPainter painter(&stored);
  painter.fillRect(0, height / 2, width, height - height / 2, QColor(QString("#") + argv[7]));
  painter.end();
  const char* format = ReaderFormatOfFile(path.toStdString());
  return format && WriteOrientedPicture(path, format, stored, std::atoi(argv[5])) ? 0 : 2;
}

bool Near(QRgb a, QRgb b, int tolerance) {
  return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
         std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

int Fills(int argc, char** argv) {
  const QImage shot(argv[2]);
  if (shot.isNull()) return 2;
  const QRect rect(std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]));
  const QRgb colour = QColor(QString("#") + argv[7]).rgb();
  const int tolerance = argc == 9 ? std::atoi(argv[8]) : 0;
  long wrongInside = 0, sameAround = 0;
  const QRect ring = rect.adjusted(-1, -1, 1, 1) & shot.rect();
  for (int y = ring.top(); y <= ring.bottom(); ++y)
    for (int x = ring.left(); x <= ring.right(); ++x) {
      const bool same = Near(shot.pixel(x, y), colour, tolerance);
      if (rect.contains(x, y))
        wrongInside += !same;
      else
        sameAround += same;
    }
  if (wrongInside || sameAround)
    std::printf("%ld pixels inside lack the colour, %ld around have it\n", wrongInside, sameAround);
  return wrongInside || sameAround ? 1 : 0;
}

int Pixel(int argc, char** argv) {
  const QImage shot(argv[2]);
  const QPoint at(std::atoi(argv[3]), std::atoi(argv[4]));
  if (shot.isNull() || !shot.rect().contains(at)) return 2;
  const int tolerance = argc == 7 ? std::atoi(argv[6]) : 0;
  const QRgb pixel = shot.pixel(at);
  if (Near(pixel, QColor(QString("#") + argv[5]).rgb(), tolerance)) return 0;
  std::printf("%s at %d,%d\n", qPrintable(QColor(pixel).name()), at.x(), at.y());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::strcmp(argv[1], "make") == 0) return Make(argv);
  if (argc == 8 && std::strcmp(argv[1], "turned") == 0) return Turned(argv);
  if ((argc == 8 || argc == 9) && std::strcmp(argv[1], "fills") == 0) return Fills(argc, argv);
  if ((argc == 6 || argc == 7) && std::strcmp(argv[1], "pixel") == 0) return Pixel(argc, argv);
  std::fprintf(stderr,
               "usage: picture_probe make OUT.EXT WIDTH HEIGHT RRGGBB | "
               "turned OUT.EXT WIDTH HEIGHT ORIENTATION RRGGBB RRGGBB | "
               "fills SHOT.png LEFT TOP WIDTH HEIGHT RRGGBB [TOLERANCE] | "
               "pixel SHOT.png X Y RRGGBB [TOLERANCE]\n");
  return 2;
}
