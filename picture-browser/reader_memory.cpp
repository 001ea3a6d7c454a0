#include "picture-browser/reader_memory.h"

#include <QByteArray>
#include <algorithm>

namespace {

// JPEG markers met before the first scan.
constexpr int kSoi = 0xD8, kEoi = 0xD9, kSos = 0xDA, kTem = 0x01;
constexpr int kRst0 = 0xD0, kRst7 = 0xD7;
constexpr int kSof0 = 0xC0, kSof15 = 0xCF;
constexpr int kDht = 0xC4, kJpg = 0xC8, kDac = 0xCC;
// The frames whose single scan of every component is decoded row by row:
// baseline, extended sequential, and sequential arithmetic-coded.
constexpr int kBaseline = 0xC0, kExtended = 0xC1, kArithmetic = 0xC9;

constexpr long long kBlockBytes = 64 * 2;  // 64 coefficients of 16 bits

// What the frame header says about the coefficients of the whole picture.
struct JpegFrame {
  bool rowByRow;  // sequential: decoded row by row if its first scan has every component
  int componentCount;
  long long storeBytes;
};

// The next byte, or -1 at the end of the file.
int NextByte(QIODevice& device) {
  char c;
  return device.getChar(&c) ? static_cast<unsigned char>(c) : -1;
}

// A 16-bit big-endian number, or -1 at the end of the file.
int NextWord(QIODevice& device) {
  const int high = NextByte(device);
  const int low = NextByte(device);
  return high < 0 || low < 0 ? -1 : high << 8 | low;
}

// The code of the next marker, or -1 at the end of the file. Like the
// reader, it passes over stray bytes before a marker, fill bytes (0xFF) and
// stuffed zeros, so that it finds the markers the reader finds.
int NextMarker(QIODevice& device) {
  for (;;) {
    int c = NextByte(device);
    while (c >= 0 && c != 0xFF) c = NextByte(device);
    do c = NextByte(device);
    while (c == 0xFF);
    if (c != 0) return c;
  }
}

bool IsFrameMarker(int marker) {
  return marker >= kSof0 && marker <= kSof15 && marker != kDht && marker != kJpg && marker != kDac;
}

long long CeilDiv(long long a, long long b) {
  return (a + b - 1) / b;
}

// Reads a frame header after its length. The store is the reader's: each
// component's blocks, its width and height in blocks rounded up to whole
// multiples of its sampling factors.
JpegFrame ReadFrame(QIODevice& device, int marker) {
  JpegFrame frame{marker == kBaseline || marker == kExtended || marker == kArithmetic, 0, 0};
  NextByte(device);  // sample precision
  const long long height = NextWord(device);
  const long long width = NextWord(device);
  frame.componentCount = NextByte(device);
  if (height < 0 || width < 0 || frame.componentCount < 0) return frame;
  int horizontal[256], vertical[256];
  int maxHorizontal = 1, maxVertical = 1;
  for (int i = 0; i < frame.componentCount; ++i) {
    NextByte(device);  // component id
    const int factors = NextByte(device);
    NextByte(device);  // quantisation table
    if (factors < 0) return frame;
    // A factor of 0 is refused by the reader; 1 keeps the sums finite.
    horizontal[i] = factors >> 4 ? factors >> 4 : 1;
    vertical[i] = factors & 15 ? factors & 15 : 1;
    maxHorizontal = std::max(maxHorizontal, horizontal[i]);
    maxVertical = std::max(maxVertical, vertical[i]);
  }
  for (int i = 0; i < frame.componentCount; ++i) {
    const long long blocksWide = CeilDiv(width * horizontal[i], maxHorizontal * 8);
    const long long blocksHigh = CeilDiv(height * vertical[i], maxVertical * 8);
    frame.storeBytes += CeilDiv(blocksWide, horizontal[i]) * horizontal[i] *
                        CeilDiv(blocksHigh, vertical[i]) * vertical[i] * kBlockBytes;
  }
  return frame;
}

// Walks the segments up to the first scan header.
long long StoreBytesUpToFirstScan(QIODevice& device) {
  if (NextByte(device) != 0xFF || NextByte(device) != kSoi) return 0;
  bool haveFrame = false;
  JpegFrame frame{};
  for (;;) {
    const int marker = NextMarker(device);
    if (marker < 0 || marker == kEoi || marker == kSoi) return 0;
    if ((marker >= kRst0 && marker <= kRst7) || marker == kTem) continue;  // no length
    const int length = NextWord(device);
    if (length < 2) return 0;
    const qint64 next = device.pos() - 2 + length;
    if (marker == kSos) {
      if (!haveFrame) return 0;
      const int scanComponents = NextByte(device);
      return frame.rowByRow && scanComponents >= frame.componentCount ? 0 : frame.storeBytes;
    }
    if (IsFrameMarker(marker) && !haveFrame) {
      frame = ReadFrame(device, marker);
      haveFrame = true;
    }
    if (!device.seek(next)) return 0;
  }
}

quint32 BigEndian32(const QByteArray& bytes, qsizetype at) {
  quint32 value = 0;
  for (qsizetype i = at; i < at + 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[i]);
  return value;
}

}  // namespace

long long JpegWholePictureStoreBytes(QIODevice& device) {
  const qint64 start = device.pos();
  const long long bytes = StoreBytesUpToFirstScan(device);
  device.seek(start);
  return bytes;
}

bool IcnsTableOverrunsFile(QIODevice& device) {
  // "icns" and the file's length, then the table as the first block:
  // "TOC ", its length, and 8 bytes for each entry (its type and length).
  constexpr qsizetype kHeader = 8, kEntry = 8;
  const QByteArray start = device.peek(2 * kHeader);
  if (start.size() < 2 * kHeader || !start.startsWith("icns") || start.mid(kHeader, 4) != "TOC ")
    return false;
  const qint64 fileSize = device.size();
  const qint64 tableEnd = std::min<qint64>(kHeader + BigEndian32(start, kHeader + 4), fileSize);
  const QByteArray table = device.peek(tableEnd);
  for (qsizetype at = 2 * kHeader; at + kEntry <= table.size(); at += kEntry) {
    const quint32 length = BigEndian32(table, at + 4);
    if (length < kHeader || length > fileSize) return true;
  }
  return false;
}
