#include "picture-browser/tests/picture_files.h"

#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <cmath>
#include <cstdlib>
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

// The bits of an entropy-coded segment, first bit highest, with a zero byte
// stuffed after every 0xFF.
struct BitWriter {
  QByteArray& out;
  unsigned bits = 0;
  int count = 0;
};

void PutBits(BitWriter& writer, unsigned value, int length) {
  for (int i = length - 1; i >= 0; --i) {
    writer.bits = writer.bits << 1 | ((value >> i) & 1);
    if (++writer.count < 8) continue;
    writer.out.append(static_cast<char>(writer.bits));
    if (writer.bits == 0xff) writer.out.append('\0');
    writer.bits = 0;
    writer.count = 0;
  }
}

void PutBlock(BitWriter& writer, int dcDifference) {
  // The DC table: category 0 is "0", categories 1 to 8 are 10000 to 10111.
  // The AC table holds one code, "0": the end of the block.
  int category = 0;
  while ((std::abs(dcDifference) >> category) != 0) ++category;
  if (category == 0) {
    PutBits(writer, 0, 1);
  } else {
    PutBits(writer, 16 + category - 1, 5);
    const int extra = dcDifference > 0 ? dcDifference : dcDifference + (1 << category) - 1;
    PutBits(writer, static_cast<unsigned>(extra), category);
  }
  PutBits(writer, 0, 1);
}

void AppendSegment(QByteArray& jpeg, int marker, const std::vector<int>& body) {
  const int length = static_cast<int>(body.size()) + 2;
  for (int byte : {0xff, marker, length >> 8, length & 0xff}) jpeg.append(static_cast<char>(byte));
  for (int byte : body) jpeg.append(static_cast<char>(byte));
}

}  // namespace

bool WriteSolidJpeg(const QString& path, int width, int height, QColor colour) {
  const double r = colour.red(), g = colour.green(), b = colour.blue();
  const int levels[3] = {
      static_cast<int>(std::lround(0.299 * r + 0.587 * g + 0.114 * b)),
      static_cast<int>(std::lround(128 - 0.168736 * r - 0.331264 * g + 0.5 * b)),
      static_cast<int>(std::lround(128 + 0.5 * r - 0.418688 * g - 0.081312 * b))};
  QByteArray jpeg("\xff\xd8");
  // Every quantisation step 8: a block's DC value is its level less 128.
  std::vector<int> quantisation = {0};
  quantisation.resize(65, 8);
  AppendSegment(jpeg, 0xdb, quantisation);
  AppendSegment(jpeg, 0xc0,
                {8, height >> 8, height & 0xff, width >> 8, width & 0xff, 3, 1, 0x22, 0, 2, 0x11, 0,
                 3, 0x11, 0});
  AppendSegment(jpeg, 0xc4,
                {0x00, 1, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8});
  AppendSegment(jpeg, 0xc4, {0x10, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00});
  AppendSegment(jpeg, 0xda, {3, 1, 0x00, 2, 0x00, 3, 0x00, 0, 63, 0});
  BitWriter writer{jpeg};
  const long mcus = static_cast<long>((width + 15) / 16) * ((height + 15) / 16);
  for (long mcu = 0; mcu < mcus; ++mcu) {
    // Four luma blocks, then one of each chroma; only the first block of a
    // component differs from the one before.
    for (int block = 0; block < 4; ++block)
      PutBlock(writer, mcu == 0 && block == 0 ? levels[0] - 128 : 0);
    PutBlock(writer, mcu == 0 ? levels[1] - 128 : 0);
    PutBlock(writer, mcu == 0 ? levels[2] - 128 : 0);
  }
  if (writer.count > 0) PutBits(writer, 0xff, 8 - writer.count);
  jpeg.append("\xff\xd9");
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(jpeg) == jpeg.size();
}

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
