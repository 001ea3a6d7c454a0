#include "picture-browser/picture_orientation.h"

#include <QTransform>

namespace {

constexpr int kOrientationTag = 0x0112;
constexpr int kShortType = 3;
constexpr qsizetype kTiffHeader = 8, kIfdEntry = 12;

// The turn of each Exif Orientation value, by what row 0 and column 0 of the
// stored picture are on screen: 1 top and left, 2 top and right, 3 bottom
// and right, 4 bottom and left, 5 left and top, 6 right and top, 7 right and
// bottom, 8 left and bottom.
constexpr QImageIOHandler::Transformations::Int kTurns[] = {
    QImageIOHandler::TransformationNone,
    QImageIOHandler::TransformationMirror,
    QImageIOHandler::TransformationRotate180,
    QImageIOHandler::TransformationFlip,
    QImageIOHandler::TransformationFlipAndRotate90,
    QImageIOHandler::TransformationRotate90,
    QImageIOHandler::TransformationMirrorAndRotate90,
    QImageIOHandler::TransformationRotate270,
};

// An unsigned number of `length` bytes at `at`, in the block's byte order.
quint32 Number(const QByteArray& bytes, qsizetype at, int length, bool bigEndian) {
  quint32 value = 0;
  for (int i = 0; i < length; ++i) {
    const quint32 byte = static_cast<unsigned char>(bytes[at + (bigEndian ? i : length - 1 - i)]);
    value = value << 8 | byte;
  }
  return value;
}

quint32 LittleEndian32(const QByteArray& bytes, qsizetype at) {
  return Number(bytes, at, 4, false);
}

}  // namespace

QImageIOHandler::Transformations OrientationTurn(int orientation) {
  if (orientation < 1 || orientation > 8) return QImageIOHandler::TransformationNone;
  return QImageIOHandler::Transformations(kTurns[orientation - 1]);
}

int ExifOrientation(const QByteArray& exif) {
  const qsizetype start = exif.startsWith(QByteArray("Exif\0\0", 6)) ? 6 : 0;
  const QByteArray tiff = exif.mid(start);
  if (tiff.size() < kTiffHeader) return 1;
  bool bigEndian;
  if (tiff.startsWith("MM\0\x2a"))
    bigEndian = true;
  else if (tiff.startsWith("II\x2a\0"))
    bigEndian = false;
  else
    return 1;
  // The first directory: a count of entries, then 12 bytes for each.
  const quint32 directory = Number(tiff, 4, 4, bigEndian);
  if (directory < kTiffHeader || directory > static_cast<quint32>(tiff.size() - 2)) return 1;
  const qsizetype entries = Number(tiff, directory, 2, bigEndian);
  for (qsizetype i = 0; i < entries; ++i) {
    const qsizetype at = directory + 2 + i * kIfdEntry;
    if (at + kIfdEntry > tiff.size()) return 1;
    if (Number(tiff, at, 2, bigEndian) != kOrientationTag) continue;
    if (Number(tiff, at + 2, 2, bigEndian) != kShortType || Number(tiff, at + 4, 4, bigEndian) != 1)
      return 1;
    const int value = static_cast<int>(Number(tiff, at + 8, 2, bigEndian));
    return value >= 1 && value <= 8 ? value : 1;
  }
  return 1;
}

int WebpOrientation(QIODevice& device) {
  // "RIFF", the length of what follows, "WEBP", then chunks: a name, a
  // length, and that many bytes padded to an even number.
  constexpr qsizetype kChunkHeader = 8;
  constexpr qint64 kLargestExif = 1 << 20;  // far above any camera's block
  const qint64 start = device.pos();
  int orientation = 1;
  const QByteArray riff = device.read(12);
  if (riff.size() == 12 && riff.startsWith("RIFF") && riff.mid(8) == "WEBP") {
    for (;;) {
      const QByteArray header = device.read(kChunkHeader);
      if (header.size() < kChunkHeader) break;
      const qint64 length = LittleEndian32(header, 4);
      if (header.startsWith("EXIF")) {
        if (length <= kLargestExif) orientation = ExifOrientation(device.read(length));
        break;
      }
      const qint64 next = device.pos() + length + (length & 1);
      if (next > device.size() || !device.seek(next)) break;
    }
  }
  device.seek(start);
  return orientation;
}

QSize TurnedSize(QSize size, QImageIOHandler::Transformations turn) {
  return turn & QImageIOHandler::TransformationRotate90 ? size.transposed() : size;
}

QImage TurnPicture(const QImage& picture, QImageIOHandler::Transformations turn) {
  QImage turned = picture.mirrored(turn & QImageIOHandler::TransformationMirror,
                                   turn & QImageIOHandler::TransformationFlip);
  if (turn & QImageIOHandler::TransformationRotate90)
    turned = turned.transformed(QTransform().rotate(90));
  return turned;
}
