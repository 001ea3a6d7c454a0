// Writing an RGB picture as a PNG file.
#pragma once

#include <cstdint>
#include <vector>

// rgb holds width x height pixels of three bytes, row after row. False when
// the file cannot be written.
bool WritePngFile(const char* path, const uint8_t* rgb, int width, int height);

// Reads an 8-bit RGB or RGBA PNG file into rgb (three bytes a pixel); false
// when the file is missing or of another kind.
bool ReadPngFile(const char* path, std::vector<uint8_t>* rgb, int* width, int* height);
