// Solid-colour test pictures in the ten formats the browser reads. Qt writes
// all of them but GIF, which is written here uncompressed, and the JPEG
// files of WriteSolidJpeg.
#pragma once

#include <QColor>
#include <QString>

// Writes a width x height picture of one colour to `path`, in the format
// Qt names `format` ("gif" included); false when it cannot.
bool WriteSolidPicture(const QString& path, const char* format, int width, int height,
                       QColor colour);

// Writes a width x height JPEG file of one colour block by block, without
// making the picture, so that a panorama of 40000 x 20000 pixels takes a
// moment and 5 MB: baseline, 4:2:0, every block holding its average only.
// The colour comes back within 2 of each channel. false when it cannot.
bool WriteSolidJpeg(const QString& path, int width, int height, QColor colour);
