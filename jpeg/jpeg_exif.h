// The orientation tag of a photo's Exif segment: how the picture must be
// turned and mirrored to stand as it was taken.
#pragma once

#include <cstdint>

#include "jpeg/jpeg_state.h"

// Reads an APP1 segment of this length (the length field included) from the
// stream's position: "Exif" and two zero bytes, then a TIFF header ("II" or
// "MM", 42, where the first directory starts) and the first directory's
// entries, that of the picture itself (the second is the thumbnail's).
// Returns the value of its Orientation entry (tag 0x0112, one SHORT, 1-8),
// or 0 when the segment is no Exif one, is cut short or damaged, or has no
// such entry. The stream's position is left anywhere in the segment, its
// end-of-file flag as it was.
uint8_t ReadExifOrientation(JpegStream& stream, int32_t length);

// Where picture pixel (x, y) of a picture of width by height pixels goes in
// the picture turned as `orientation` says (0 and 1: where it is).
struct TurnedPoint {
  int32_t x, y;
};
TurnedPoint TurnPoint(uint8_t orientation, int32_t width, int32_t height, int32_t x, int32_t y);
// Whether the orientation swaps the picture's columns and rows (5-8).
inline bool SwapsAxes(uint8_t orientation) {
  return orientation >= 5 && orientation <= 8;
}
