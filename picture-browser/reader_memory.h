// What two of Qt's readers ask of memory besides the picture they make,
// read from a file's headers before the reader runs. Qt's allocation limit
// covers the picture only; these two requests pass it by, and a file of a
// few hundred bytes can make either ask for gigabytes:
// - the JPEG reader keeps every coefficient of the whole picture when a
//   file's scans must all be read before its first row comes out, however
//   small it is asked to decode the picture;
// - the ICNS reader reads an entry into a buffer of the length the file's
//   table of contents names, without asking whether the file holds it.
// Both functions read the device from where it stands and leave it there.
// Headers they cannot make sense of count as asking for nothing: the reader
// then refuses the file itself.
#pragma once

#include <QIODevice>

// The bytes of coefficients Qt's JPEG reader keeps for the whole picture:
// 64 coefficients of 2 bytes for every block of every component, for
// progressive frames (and every other kind but sequential ones) and for
// sequential files whose first scan leaves a component out. 0 for a
// sequential file whose first scan holds every component: that one is
// decoded row by row.
long long JpegWholePictureStoreBytes(QIODevice& device);

// Whether the table of contents at the start of an ICNS file names an entry
// longer than the whole file, or shorter than its own 8-byte header (the
// reader's length of its data then wraps to nearly 4 GiB).
bool IcnsTableOverrunsFile(QIODevice& device);
