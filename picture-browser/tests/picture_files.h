// Solid-colour test pictures in the ten formats the browser reads. Qt writes
// all of them but GIF, which is written here uncompressed.
#pragma once

#include <QColor>
#include <QString>

// Writes a width x height picture of one colour to `path`, in the format
// Qt names `format` ("gif" included); false when it cannot.
bool WriteSolidPicture(const QString& path, const char* format, int width, int height,
                       QColor colour);
