// How the browser reads a picture: with the one Qt reader that the file
// name's extension names, never guessing the format from the content.
#pragma once

#include <QIODevice>
#include <QImage>
#include <QString>

// Reads a picture from an open device with the reader of `format` only. A
// null picture when the reader fails; what a reader throws (a failed
// allocation) reaches the caller.
QImage ReadPictureFrom(QIODevice& device, const char* format);

// Opens the file and reads it with the reader its extension names; a null
// picture when it cannot be opened or its extension names no reader.
QImage ReadPictureFile(const QString& fileName);
