// The Exif orientation tag, and where it turns each pixel.
#include "jpeg/jpeg_exif.h"

#include "jpeg/jpeg_stream.h"

namespace {

// The segment's bytes by their offset from its data's start, read through
// the stream's buffer; reads outside the segment or past the file's end
// fail.
struct SegmentBytes {
  JpegStream& stream;
  int64_t start;
  int32_t size;
  bool bigEndian;

  bool Read(int64_t offset, int count, uint8_t* bytes) {
    if (offset < 0 || offset + count > size) return false;
    SeekJpegFile(stream, start + offset);
    for (int i = 0; i < count; ++i) bytes[i] = NextFileByte(stream);
    return !stream.pastEnd;
  }
  // A 16- or 32-bit number of the TIFF data, in its byte order.
  bool Number(int64_t offset, int count, uint32_t* value) {
    uint8_t bytes[4];
    if (!Read(offset, count, bytes)) return false;
    *value = 0;
    for (int i = 0; i < count; ++i)
      *value |= uint32_t{bytes[i]} << (8 * (bigEndian ? count - 1 - i : i));
    return true;
  }
};

constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kShortType = 3;
// "Exif", two zero bytes: the TIFF data follows.
constexpr int kTiffStart = 6;

}  // namespace

uint8_t ReadExifOrientation(JpegStream& stream, int32_t length) {
  const bool pastEnd = stream.pastEnd;
  SegmentBytes segment{stream, JpegFilePosition(stream), length - 2, false};
  uint8_t orientation = 0;
  uint8_t head[10];
  if (segment.Read(0, 10, head) && head[0] == 'E' && head[1] == 'x' && head[2] == 'i' &&
      head[3] == 'f' && head[4] == 0 && head[5] == 0 && head[6] == head[7] &&
      (head[6] == 'I' || head[6] == 'M')) {
    segment.bigEndian = head[6] == 'M';
    uint32_t magic, directory, entries;
    if (segment.Number(kTiffStart + 2, 2, &magic) && magic == 42 &&
        segment.Number(kTiffStart + 4, 4, &directory) &&
        segment.Number(kTiffStart + int64_t{directory}, 2, &entries)) {
      for (uint32_t i = 0; i < entries; ++i) {
        const int64_t entry = kTiffStart + int64_t{directory} + 2 + 12 * int64_t{i};
        uint32_t tag, type, count, value;
        if (!segment.Number(entry, 2, &tag) || !segment.Number(entry + 2, 2, &type) ||
            !segment.Number(entry + 4, 4, &count) || !segment.Number(entry + 8, 2, &value))
          break;
        if (tag != kOrientationTag) continue;
        if (type == kShortType && count == 1 && value >= 1 && value <= 8)
          orientation = static_cast<uint8_t>(value);
        break;
      }
    }
  }
  stream.pastEnd = pastEnd;
  return orientation;
}

TurnedPoint TurnPoint(uint8_t orientation, int32_t width, int32_t height, int32_t x, int32_t y) {
  switch (orientation) {
    case 2:  // mirrored left to right
      return {width - 1 - x, y};
    case 3:  // turned half round
      return {width - 1 - x, height - 1 - y};
    case 4:  // mirrored top to bottom
      return {x, height - 1 - y};
    case 5:  // mirrored across the diagonal from the top left
      return {y, x};
    case 6:  // turned a quarter clockwise
      return {height - 1 - y, x};
    case 7:  // mirrored across the other diagonal
      return {height - 1 - y, width - 1 - x};
    case 8:  // turned a quarter anticlockwise
      return {y, width - 1 - x};
    default:
      return {x, y};
  }
}
