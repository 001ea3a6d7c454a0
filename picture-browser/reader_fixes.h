// Where Qt 6.4's readers fall short of their formats, and what stands in
// front of them for exactly those files (every other file goes to Qt's
// reader as it is):
// - a plain PBM file (P1) whose bits are written without blanks between
//   them, which the format allows and Qt's reader refuses: read here, one
//   character a bit, blanks and comments between bits passed over;
// - a BMP file whose info header is the 56-byte kind (the 40-byte header
//   and the red, green, blue and alpha masks), which Qt's reader refuses:
//   handed to it with the header widened to the 108-byte kind it reads (the
//   masks kept when the file says it has bit fields, the colour space
//   fields zero), the rest of the file as it is;
// - an uncompressed TGA file shorter than its pixels: Qt's reader leaves
//   the missing part transparent and calls it a picture; refused here.
// Each check reads the device from where it stands and leaves it there.
#pragma once

#include <QIODevice>
#include <QImage>

// Whether the file is a plain PBM file whose first two bits touch.
bool IsPackedPlainPbm(QIODevice& device);

// Reads a plain PBM file (blanks between bits or not), 1 for black; a null
// picture when it is not one, ends early, holds a character that is no bit,
// or would take more memory than Qt's allocation limit.
QImage ReadPlainPbm(QIODevice& device);

// Whether the file is a BMP file with a 56-byte info header.
bool HasBmpV3Header(QIODevice& device);

// Reads a BMP file with a 56-byte info header through Qt's reader, the
// header widened; a null picture when Qt's reader refuses it.
QImage ReadBmpV3(QIODevice& device);

// Whether an uncompressed TGA file (colour-mapped, true-colour or grey)
// holds fewer bytes than its header says its colour map and pixels take.
bool TgaShorterThanItsPixels(QIODevice& device);
