// A helper of the on-screen test of picture-browser:
//   picture_probe make OUT.png|OUT.jpg WIDTH HEIGHT RRGGBB
//       writes a picture of one colour (a JPEG of any size in a moment)
//   picture_probe fills SHOT.png LEFT TOP WIDTH HEIGHT RRGGBB [TOLERANCE]
//       exit 0 when the colour fills exactly that rectangle of a screen shot:
//       every pixel inside has it, no pixel of the ring just around it has it
//       (each channel within TOLERANCE of it, 0 unless given)
#include <QColor>
#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "picture-browser/tests/picture_files.h"

namespace {

int Make(char** argv) {
  const QString path = argv[2];
  const int width = std::atoi(argv[3]), height = std::atoi(argv[4]);
  const QColor colour(QString("#") + argv[5]);
  if (path.endsWith(".jpg")) return WriteSolidJpeg(path, width, height, colour) ? 0 : 2;
  QImage picture(width, height, QImage::Format_RGB32);
  picture.fill(colour);
  return picture.save(path, "png") ? 0 : 2;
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

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::strcmp(argv[1], "make") == 0) return Make(argv);
  if ((argc == 8 || argc == 9) && std::strcmp(argv[1], "fills") == 0) return Fills(argc, argv);
  std::fprintf(stderr,
               "usage: picture_probe make OUT.png|OUT.jpg WIDTH HEIGHT RRGGBB | "
               "fills SHOT.png LEFT TOP WIDTH HEIGHT RRGGBB [TOLERANCE]\n");
  return 2;
}
