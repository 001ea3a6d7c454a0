// The dialog's rules for typed file names, shared by the console question
// and the desktop's dialog.
#pragma once

#include <string>

// A name whose last part has no dot gets the default extension (given
// without its dot; null or empty adds none).
std::string WithDefaultExtension(std::string name, const char* defaultExtension);

// File names are case-sensitive here, and a name typed without its extension
// means the file of the default extension whatever its letter case: "horse"
// with the default "JPG" finds horse.jpg. A path ending in the default
// extension that names no file becomes the file of the same name and
// extension in other letters (the first in byte order when there are
// several); any other path stays as it is.
std::string WithExtensionAsOnDisk(const std::string& path, const char* defaultExtension);
