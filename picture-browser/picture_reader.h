// How the browser reads a picture: with the one reader that the file name's
// extension names, never guessing the format from the content. Most readers
// are Qt's; HEIC, HEIF and AVIF files are read with libheif, JPEG XL files
// with libjxl, and two kinds of file Qt refuses are read in front of it
// (reader_fixes.h). Photos stand upright: JPEG, TIFF and WebP pictures are
// turned as their Exif orientation tag says, HEIF and JPEG XL ones as their
// own headers say.
//
// A picture larger than the picture box is decoded straight to the size the
// box draws it at when its reader can do that (Qt's JPEG and PNG readers):
// a 100-megapixel photo then takes a fraction of a second and a few
// megabytes, and a panorama too large to hold whole still shows. A turned
// photo is fitted by its turned size. SVG pictures are rendered at the size
// the box draws them, larger or smaller, so that they stay sharp. Other
// readers make the whole picture, up to kPictureMemoryLimitMb; those of
// libheif and libjxl refuse a picture whose decoding would take more, from
// the size the file declares.
#pragma once

#include <QIODevice>
#include <QImage>
#include <QString>
#include <string>
#include <vector>

// The most memory a reader may take for one picture, in MiB: Qt's
// allocation limit, the bound of the JPEG reader's coefficients and the
// ICNS reader's buffers (see reader_memory.h), and of all that libheif and
// libjxl take to decode a picture (heif_reader.h, jxl_reader.h). A whole picture of 268
// megapixels at 32 bits a pixel fits, or of 134 megapixels at 64 bits (the
// 16-bit PNG and TIFF files of a 100-megapixel camera); Qt's own default,
// 128 MiB, refuses a 42-megapixel photo. The picture box holds one picture,
// and for a moment the one before it too.
constexpr int kPictureMemoryLimitMb = 1024;

// Reads a picture from an open device with the reader of `format` only,
// scaled down to the size the box draws it at where that reader can do it.
// A null picture when the reader fails or would need more memory than the
// limit; what a reader throws (a failed allocation) reaches the caller.
QImage ReadPictureFrom(QIODevice& device, const char* format);

// Opens the file and reads it with the reader its extension names; a null
// picture when it cannot be opened or its extension names no reader.
QImage ReadPictureFile(const QString& fileName);

// Qt's names of the readers this Qt has, with the browser's own readers
// ("heic", "avif", "jxl") that its libraries can decode.
std::vector<std::string> PresentReaderFormats();
