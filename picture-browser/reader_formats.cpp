#include "picture-browser/reader_formats.h"

#include <algorithm>
#include <cctype>

namespace {

struct ExtensionRow {
  const char* extension;
  const char* format;
};

// Looked up from the top; every extension is in lower case.
constexpr ExtensionRow kExtensions[] = {
    {"bmp", "bmp"},
    {"xpm", "xpm"},
    {"png", "png"},
    {"pbm", "pbm"},
    {"pgm", "pgm"},
    {"ppm", "ppm"},
    {"ico", "ico"},
    {"icns", "icns"},
    {"cur", "cur"},
    {"jpg", "jpeg"},
    {"jpeg", "jpeg"},
    {"jpe", "jpeg"},
    {"jfif", "jpeg"},
    {"tif", "tiff"},
    {"tiff", "tiff"},
    {"gif", "gif"},
    // Added to the first ten formats, after them.
    {"webp", "webp"},
    {"tga", "tga"},
    {"svg", "svg"},
    {"svgz", "svgz"},
    {"heic", "heic"},
    {"heif", "heic"},
    {"avif", "avif"},
    {"jxl", "jxl"},
};

}  // namespace

const char* ReaderFormatOfFile(const std::string& fileName) {
  // "photo.JPEG" leaves "JPEG", then "jpeg", which finds the reader "jpeg". "trailing." leaves an
  // empty extension, and a dot only in a folder's name leaves text with a slash; neither matches a
  // row.
  const size_t dot = fileName.rfind('.');
  if (dot == std::string::npos) return nullptr;
  std::string extension = fileName.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const ExtensionRow& row : kExtensions)
    if (extension == row.extension) return row.format;
  return nullptr;
}

const std::vector<PictureReader>& PictureReaders() {
  // ICNS and TIFF are plugins of their own package; the rest come with Qt's
  // GUI library and its plugins.
  static const std::vector<PictureReader> readers = {
      {"bmp", "qt6-base (libqt6gui6)"},      {"xpm", "qt6-base (libqt6gui6)"},
      {"png", "qt6-base (libqt6gui6)"},      {"pbm", "qt6-base (libqt6gui6)"},
      {"ico", "qt6-base (libqt6gui6)"},      {"icns", "qt6-image-formats-plugins"},
      {"cur", "qt6-base (libqt6gui6)"},      {"jpeg", "qt6-base (libqt6gui6)"},
      {"tiff", "qt6-image-formats-plugins"}, {"gif", "qt6-base (libqt6gui6)"},
  };
  return readers;
}

const std::vector<PictureReader>& AddedPictureReaders() {
  // WebP and TGA are plugins of the same package as ICNS and TIFF, SVG the
  // plugin of Qt's SVG library. HEIC and AVIF (libheif's decoders of HEVC
  // and AV1) and JPEG XL are the browser's own readers over those libraries.
  static const std::vector<PictureReader> readers = {
      {"webp", "qt6-image-formats-plugins"},
      {"tga", "qt6-image-formats-plugins"},
      {"svg", "libqt6svg6"},
      {"svgz", "libqt6svg6"},
      {"heic", "libheif1"},
      {"avif", "libheif1"},
      {"jxl", "libjxl0.7"},
  };
  return readers;
}

std::vector<std::string> MissingReaderNotes(const std::vector<std::string>& present,
                                            const std::vector<PictureReader>& readers) {
  std::vector<std::string> notes;
  for (const PictureReader& reader : readers)
    if (std::find(present.begin(), present.end(), reader.format) == present.end())
      notes.push_back(std::string("picture-browser: no reader for ") + reader.format +
                      " pictures; the Debian package " + reader.package + " brings it");
  return notes;
}
