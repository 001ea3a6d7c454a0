// A helper of the on-screen test of picture-browser:
//   picture_probe make OUT.png WIDTH HEIGHT RRGGBB
//       writes a picture of one colour
//   picture_probe fills SHOT.png LEFT TOP WIDTH HEIGHT RRGGBB
//       exit 0 when the colour fills exactly that rectangle of a screen shot:
//       every pixel inside has it, no pixel of the ring just around it has it
#include <QColor>
#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int Make(char** argv) {
  QImage picture(std::atoi(argv[3]), std::atoi(argv[4]), QImage::Format_RGB32);
  picture.fill(QColor(QString("#") + argv[5]));
  return picture.save(argv[2], "png") ? 0 : 2;
}

int Fills(char** argv) {
  const QImage shot(argv[2]);
  if (shot.isNull()) return 2;
  const QRect rect(std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]));
  const QRgb colour = QColor(QString("#") + argv[7]).rgb();
  long wrongInside = 0, sameAround = 0;
  const QRect ring = rect.adjusted(-1, -1, 1, 1) & shot.rect();
  for (int y = ring.top(); y <= ring.bottom(); ++y)
    for (int x = ring.left(); x <= ring.right(); ++x) {
      const bool same = (shot.pixel(x, y) & 0xffffff) == (colour & 0xffffff);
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
  if (argc == 8 && std::strcmp(argv[1], "fills") == 0) return Fills(argv);
  std::fprintf(stderr,
               "usage: picture_probe make OUT.png WIDTH HEIGHT RRGGBB | "
               "fills SHOT.png LEFT TOP WIDTH HEIGHT RRGGBB\n");
  return 2;
}
