// The picture formats the browser reads, by file-name extension, and the
// reader that reads each one: Qt's image readers, and the browser's own
// readers of HEIC/HEIF/AVIF ("heic", "avif") and JPEG XL ("jxl"). A file is read with the reader
// its extension names and no other, so a file whose content is another format than its name says is
// refused.
#pragma once

#include <string>
#include <vector>

// The reader format ("jpeg", "tiff", "heic", ...) for the extension of a file
// name (the text after its last dot, in any case), or nullptr when the name
// has no extension or one the browser does not read.
const char* ReaderFormatOfFile(const std::string& fileName);

struct PictureReader {
  const char* format;   // Qt's name of the reader, or the browser's own
  const char* package;  // the Debian package that brings it
};

// The ten readers of the first formats, in the order of the extension table.
const std::vector<PictureReader>& PictureReaders();

// The readers of the formats added after them, in the same order: WebP,
// TGA, SVG (plain and compressed), HEIC, AVIF and JPEG XL.
const std::vector<PictureReader>& AddedPictureReaders();

// One line for each of `readers` missing from `present` (the names of the
// readers there are, see PresentReaderFormats), naming the package that
// brings it.
std::vector<std::string> MissingReaderNotes(
    const std::vector<std::string>& present,
    const std::vector<PictureReader>& readers = PictureReaders());
