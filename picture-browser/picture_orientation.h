// Which way up a picture is stored. Cameras write the picture as the sensor
// saw it and say in an Exif Orientation tag (1 to 8) how to turn it; Qt's
// JPEG and TIFF readers apply the tag themselves, its WebP reader does not,
// so for WebP files the tag is read here from the file's EXIF chunk.
//
// Bad input: an Exif block that is cut short, has an unknown byte order, an
// entry table outside the block, or a tag value outside 1 to 8 counts as
// having no tag, and the picture is shown as stored.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QImage>
#include <QImageIOHandler>
#include <QSize>

// The turn an Exif Orientation value asks for, in Qt's terms (mirror, flip,
// then a quarter turn clockwise); no turn for values outside 1 to 8.
QImageIOHandler::Transformations OrientationTurn(int orientation);

// The Orientation tag of an Exif block: TIFF-structured data, with or
// without the "Exif\0\0" that starts a JPEG file's block; 1 when the block
// has none or is damaged.
int ExifOrientation(const QByteArray& exif);

// The Orientation tag of a WebP file's EXIF chunk; 1 when it has none. The
// device is left where it stood.
int WebpOrientation(QIODevice& device);

// The size of a picture of `size` once turned: width and height swapped by
// a quarter turn.
QSize TurnedSize(QSize size, QImageIOHandler::Transformations turn);

// The picture turned.
QImage TurnPicture(const QImage& picture, QImageIOHandler::Transformations turn);
