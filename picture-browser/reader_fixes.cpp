#include "picture-browser/reader_fixes.h"

#include <QByteArray>
#include <QImageReader>
#include <algorithm>
#include <cstring>

namespace {

quint32 LittleEndian(const QByteArray& bytes, qsizetype at, int length) {
  quint32 value = 0;
  for (int i = length - 1; i >= 0; --i)
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

void PutLittleEndian32(QByteArray& bytes, qsizetype at, quint32 value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// The characters of a plain PBM file, one at a time: the device's own
// buffer makes this cheap.
struct PbmText {
  QIODevice& device;
  int next;  // the character under the cursor, -1 at the end
};

void Advance(PbmText& text) {
  char c;
  text.next = text.device.getChar(&c) ? static_cast<unsigned char>(c) : -1;
}

bool IsBlank(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Passes over blanks and comments (from "#" to the end of the line).
void SkipBlanks(PbmText& text) {
  for (;;) {
    if (IsBlank(text.next)) {
      Advance(text);
    } else if (text.next == '#') {
      while (text.next >= 0 && text.next != '\n' && text.next != '\r') Advance(text);
    } else {
      return;
    }
  }
}

// A number of the header after blanks and comments; -1 when there is none
// or it is beyond any picture's size.
long long HeaderNumber(PbmText& text) {
  SkipBlanks(text);
  if (text.next < '0' || text.next > '9') return -1;
  long long value = 0;
  while (text.next >= '0' && text.next <= '9') {
    value = value * 10 + (text.next - '0');
    if (value > (1 << 30)) return -1;
    Advance(text);
  }
  return value;
}

// Reads "P1", the width and the height; the cursor then stands on the
// first character after the height.
bool ReadPlainPbmHeader(PbmText& text, long long& width, long long& height) {
  Advance(text);
  if (text.next != 'P') return false;
  Advance(text);
  if (text.next != '1') return false;
  Advance(text);
  if (!IsBlank(text.next) && text.next != '#') return false;
  width = HeaderNumber(text);
  height = HeaderNumber(text);
  return width > 0 && height > 0;
}

// The length of the 56-byte header and of the 108-byte one Qt reads; the
// file header before them is 14 bytes, its pixel offset at byte 10.
constexpr qsizetype kFileHeader = 14, kV3Header = 56, kV4Header = 108;

// A device that reads as `head` followed by `rest` from `restFrom` on: the
// BMP file with its header widened, without a copy of its pixels.
class SplicedDevice : public QIODevice {
 public:
  SplicedDevice(const QByteArray& head, QIODevice& rest, qint64 restFrom)
      : head_(head), rest_(rest), restFrom_(restFrom) {}

  bool isSequential() const override { return false; }
  qint64 size() const override {
    return head_.size() + std::max<qint64>(0, rest_.size() - restFrom_);
  }

 protected:
  qint64 readData(char* data, qint64 maxSize) override {
    const qint64 at = pos();
    if (at < head_.size()) {
      const qint64 count = std::min<qint64>(maxSize, head_.size() - at);
      std::memcpy(data, head_.constData() + at, static_cast<size_t>(count));
      return count;
    }
    if (!rest_.seek(restFrom_ + at - head_.size())) return -1;
    return rest_.read(data, maxSize);
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  const QByteArray head_;
  QIODevice& rest_;
  const qint64 restFrom_;
};

}  // namespace

bool IsPackedPlainPbm(QIODevice& device) {
  const qint64 start = device.pos();
  PbmText text{device, -1};
  long long width = 0, height = 0;
  bool packed = false;
  if (ReadPlainPbmHeader(text, width, height) && width * height >= 2) {
    SkipBlanks(text);
    const int first = text.next;
    Advance(text);
    packed = (first == '0' || first == '1') && (text.next == '0' || text.next == '1');
  }
  device.seek(start);
  return packed;
}

QImage ReadPlainPbm(QIODevice& device) {
  PbmText text{device, -1};
  long long width = 0, height = 0;
  if (!ReadPlainPbmHeader(text, width, height)) return {};
  QImage picture;
  if (!QImageIOHandler::allocateImage(QSize(static_cast<int>(width), static_cast<int>(height)),
                                      QImage::Format_Mono, &picture))
    return {};
  picture.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  picture.fill(0);
  for (int y = 0; y < height; ++y) {
    uchar* line = picture.scanLine(y);
    for (int x = 0; x < width; ++x) {
      SkipBlanks(text);
      if (text.next != '0' && text.next != '1') return {};
      if (text.next == '1') line[x >> 3] |= static_cast<uchar>(0x80 >> (x & 7));
      Advance(text);
    }
  }
  return picture;
}

bool HasBmpV3Header(QIODevice& device) {
  const QByteArray start = device.peek(kFileHeader + 4);
  return start.size() == kFileHeader + 4 && start.startsWith("BM") &&
         LittleEndian(start, kFileHeader, 4) == kV3Header;
}

QImage ReadBmpV3(QIODevice& device) {
  const qint64 start = device.pos();
  QByteArray head = device.read(kFileHeader + kV3Header);
  const quint32 pixelOffset =
      head.size() == kFileHeader + kV3Header ? LittleEndian(head, 10, 4) : 0;
  // Pixels that would start inside the headers: not a BMP file Qt reads.
  if (pixelOffset < kFileHeader + kV3Header) {
    device.seek(start);
    return {};
  }
  // The masks count with bit fields only (as ImageMagick reads the file);
  // Qt's reader would take a 108-byte header's alpha mask in any case.
  constexpr qsizetype kCompression = kFileHeader + 16, kMasks = kFileHeader + 40;
  constexpr quint32 kBitFields = 3;
  if (LittleEndian(head, kCompression, 4) != kBitFields)
    head.replace(kMasks, 16, QByteArray(16, '\0'));
  constexpr quint32 kWidened = kV4Header - kV3Header;
  PutLittleEndian32(head, 2, LittleEndian(head, 2, 4) + kWidened);  // the file's length
  PutLittleEndian32(head, 10, pixelOffset + kWidened);
  PutLittleEndian32(head, kFileHeader, kV4Header);
  head.append(QByteArray(kWidened, '\0'));
  SplicedDevice widened(head, device, start + kFileHeader + kV3Header);
  widened.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
  QImageReader reader(&widened, "bmp");
  reader.setAutoDetectImageFormat(false);
  QImage picture;
  if (!reader.read(&picture)) picture = {};
  device.seek(start);
  return picture;
}

bool TgaShorterThanItsPixels(QIODevice& device) {
  // The 18-byte header: the length of an id text, whether there is a colour
  // map, the kind, the map's first entry, length and entry size in bits, the
  // origin, the width and height, and the bits of a pixel.
  constexpr qsizetype kHeader = 18;
  const QByteArray header = device.peek(kHeader);
  if (header.size() < kHeader) return false;
  const int kind = static_cast<unsigned char>(header[2]);
  if (kind != 1 && kind != 2 && kind != 3) return false;
  const long long idLength = static_cast<unsigned char>(header[0]);
  const long long mapLength = header[1] ? LittleEndian(header, 5, 2) : 0;
  const long long mapEntryBytes = (static_cast<unsigned char>(header[7]) + 7) / 8;
  const long long width = LittleEndian(header, 12, 2), height = LittleEndian(header, 14, 2);
  const long long pixelBytes = (static_cast<unsigned char>(header[16]) + 7) / 8;
  const long long needed =
      kHeader + idLength + mapLength * mapEntryBytes + width * height * pixelBytes;
  return device.size() - device.pos() < needed;
}
