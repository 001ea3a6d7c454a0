// The picture formats the browser reads, by file-name extension, and the Qt
// image reader that reads each one. A file is read with the reader its
// extension names and no other, so a file whose content is another format
// than its name says is refused.
#pragma once

#include <string>
#include <vector>

// The Qt reader format ("jpeg", "tiff", ...) for the extension of a file
// name (the text after its last dot, in any case), or nullptr when the name
// has no extension or one the browser does not read.
const char* ReaderFormatOfFile(const std::string& fileName);

struct PictureReader {
  const char* format;   // Qt's name of the reader
  const char* package;  // the Debian package that brings it
};

// The ten readers, in the order of the extension table.
const std::vector<PictureReader>& PictureReaders();

// One line for each reader missing from `present` (Qt's names of the
// readers it has), naming the package that brings it.
std::vector<std::string> MissingReaderNotes(const std::vector<std::string>& present);
