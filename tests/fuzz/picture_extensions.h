// The file name extensions that the picture fuzz target's first byte picks
// from: one for each reader format the browser names, so that every reader
// is reached, the three netpbm kinds included, then those of the added
// formats (libheif's reader from both of its extensions' formats).
#pragma once

#include <cstddef>

constexpr const char* kPictureExtensions[] = {"bmp",  "xpm",  "png",  "pbm",  "pgm", "ppm",  "ico",
                                              "icns", "cur",  "jpg",  "tif",  "gif", "webp", "tga",
                                              "svg",  "svgz", "heic", "avif", "jxl"};
constexpr size_t kPictureExtensionCount = sizeof kPictureExtensions / sizeof *kPictureExtensions;
