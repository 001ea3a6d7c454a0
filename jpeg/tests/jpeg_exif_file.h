// Exif segments made by the tests: an orientation tag in the picture's own
// directory or only in the thumbnail's, in either byte order, put into a
// JPEG file after its start-of-image marker.
#pragma once

#include <cstdint>
#include <vector>

#include "jpeg/tests/jpeg_test_file.h"

// A TIFF number of `count` bytes in the byte order.
inline void PutTiffNumber(Bytes& to, uint32_t value, int count, bool bigEndian) {
  for (int i = 0; i < count; ++i)
    to.push_back(static_cast<uint8_t>(value >> (8 * (bigEndian ? count - 1 - i : i))));
}

// "Exif", two zero bytes, the TIFF header and a first directory at offset 8
// of one entry, the orientation tag (0x0112, SHORT, one value); the next
// directory's offset is 0. With `inThumbnail`, the first directory holds
// another tag (0x0100, the width) and a second directory the orientation.
inline Bytes ExifSegmentData(int orientation, bool bigEndian, bool inThumbnail) {
  Bytes data = {'E', 'x', 'i', 'f', 0, 0};
  const uint8_t order = bigEndian ? 'M' : 'I';
  data.push_back(order);
  data.push_back(order);
  PutTiffNumber(data, 42, 2, bigEndian);
  PutTiffNumber(data, 8, 4, bigEndian);
  auto directory = [&](uint16_t tag, uint32_t next) {
    PutTiffNumber(data, 1, 2, bigEndian);
    PutTiffNumber(data, tag, 2, bigEndian);
    PutTiffNumber(data, 3, 2, bigEndian);
    PutTiffNumber(data, 1, 4, bigEndian);
    PutTiffNumber(data, static_cast<uint32_t>(orientation), 2, bigEndian);
    PutTiffNumber(data, 0, 2, bigEndian);
    PutTiffNumber(data, next, 4, bigEndian);
  };
  if (inThumbnail) {
    directory(0x0100, 8 + 18);
    directory(0x0112, 0);
  } else {
    directory(0x0112, 0);
  }
  return data;
}

inline Bytes ExifOrientation(int orientation, bool bigEndian) {
  return ExifSegmentData(orientation, bigEndian, false);
}
inline Bytes ExifOrientationOfThumbnail(int orientation, bool bigEndian) {
  return ExifSegmentData(orientation, bigEndian, true);
}

// The file with an APP1 segment of `data` after its first two bytes.
inline Bytes WithExif(const Bytes& file, const Bytes& data) {
  Bytes out(file.begin(), file.begin() + 2);
  const size_t length = data.size() + 2;
  Append(out, {0xFF, 0xE1, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)});
  Append(out, data);
  Append(out, Bytes(file.begin() + 2, file.end()));
  return out;
}
