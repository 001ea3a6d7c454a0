// Test pictures in every format the browser reads. Qt writes most of them;
// written here are GIF (uncompressed, one colour), TGA (uncompressed), SVG
// (a square of each pixel), the JPEG files of WriteSolidJpeg, and with the
// libraries' own encoders HEIC, AVIF (libheif) and JPEG XL (libjxl), the
// last three without loss but for libheif's conversion to YCbCr.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

// Writes the picture to `path` in the format the browser's reader name
// `format` stands for ("jpeg", "tga", "svg", "heic", "jxl", ...; not
// "gif"); false when it cannot. A Format_Grayscale8 picture is written as a
// grey JPEG XL file.
bool WritePicture(const QString& path, const char* format, const QImage& picture);

// Writes a picture stored as given with an orientation tag (1 to 8) that
// says how to turn it: in an Exif block for "jpeg" (big-endian), "tiff" and
// "webp" (little-endian), in the container's boxes for "heic" and "avif",
// in the header for "jxl".
bool WriteOrientedPicture(const QString& path, const char* format, const QImage& stored,
                          int orientation);

// An Exif block (TIFF-structured, without the "Exif\0\0" of a JPEG file)
// with one Orientation entry.
QByteArray ExifOrientationBlock(int orientation, bool bigEndian);

// A JPEG file with `app1Body` as an Exif segment ("Exif\0\0" and the block),
// and a WebP file with `exif` as its EXIF chunk: the files a damaged block
// is tried in.
QByteArray JpegWithExif(const QImage& picture, const QByteArray& app1Body);
QByteArray WebpWithExif(const QImage& picture, const QByteArray& exif);

// Writes a width x height picture of one colour to `path`, in the format
// Qt names `format` ("gif" included); false when it cannot.
bool WriteSolidPicture(const QString& path, const char* format, int width, int height,
                       QColor colour);

// Writes a width x height JPEG file of one colour block by block, without
// making the picture, so that a panorama of 40000 x 20000 pixels takes a
// moment and 5 MB: baseline, 4:2:0, every block holding its average only.
// The colour comes back within 2 of each channel. false when it cannot.
bool WriteSolidJpeg(const QString& path, int width, int height, QColor colour);

// A lossy JPEG XL file with libjxl's defaults (XYB colours, default
// metadata), for tests that rewrite its header.
QByteArray LossyJxl(const QImage& picture);

// A line of the process's /proc/self/status in MiB: "VmPeak:" the largest
// virtual size so far (a buffer asked for shows there even when it is never
// touched), "VmHWM:" the peak of its resident memory.
long long ProcessStatusMb(const char* field);
