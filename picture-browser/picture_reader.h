// How the browser reads a picture: with the one Qt reader that the file
// name's extension names, never guessing the format from the content.
//
// A picture larger than the picture box is decoded straight to the size the
// box draws it at when its reader can do that (Qt's JPEG and PNG readers):
// a 100-megapixel photo then takes a fraction of a second and a few
// megabytes, and a panorama too large to hold whole still shows. Other
// readers make the whole picture, up to kPictureMemoryLimitMb.
#pragma once

#include <QIODevice>
#include <QImage>
#include <QString>

// The most memory a reader may take for one picture, in MiB: Qt's
// allocation limit, and the bound of the JPEG reader's coefficients and the
// ICNS reader's buffers (see reader_memory.h). A whole picture of 268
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
