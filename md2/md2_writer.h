// MD2 writer: lays out MD2 files byte by byte for the programs and tests that make
// models (the sample generator, the malformed-file generator, the reader's tests).
//
// It appends little-endian integers and floats, overwrites one at a given offset, and
// lays out a whole well-formed model from plain records: the 68-byte header, the
// triangles from byte 68, then the frames, each a 40-byte head followed by its packed
// vertices. Skins, texture coordinates and drawing commands are written with count 0;
// their offsets point where they would start (the end of the header for skins and
// texture coordinates, the end of the file for the commands), and every triangle's
// texture coordinate indices are 0.
//
// It shares nothing with the reader, on purpose: the reader's tests check the reader
// against bytes laid out here, so a byte-order or offset fault in one cannot cancel out
// against the same fault in the other.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Record sizes in the file.
constexpr int32_t kHeaderSize = 68;
constexpr int32_t kTriangleSize = 12;
constexpr int32_t kFrameHeaderSize = 40;  // a frame's vertices follow its head
constexpr int32_t kPackedVertexSize = 4;

// Byte offsets of the header's seventeen 32-bit fields.
constexpr size_t kIdentifierAt = 0;
constexpr size_t kVersionAt = 4;
constexpr size_t kSkinWidthAt = 8;
constexpr size_t kSkinHeightAt = 12;
constexpr size_t kFrameSizeAt = 16;
constexpr size_t kSkinCountAt = 20;
constexpr size_t kVertexCountAt = 24;
constexpr size_t kTexCoordCountAt = 28;
constexpr size_t kTriangleCountAt = 32;
constexpr size_t kCommandCountAt = 36;
constexpr size_t kFrameCountAt = 40;
constexpr size_t kSkinOffsetAt = 44;
constexpr size_t kTexCoordOffsetAt = 48;
constexpr size_t kTriangleOffsetAt = 52;
constexpr size_t kFrameOffsetAt = 56;
constexpr size_t kCommandOffsetAt = 60;
constexpr size_t kEndOffsetAt = 64;

// Byte offsets in a frame's head: three floats of scale, three of translation, then a
// name of 16 characters.
constexpr size_t kFrameScaleAt = 0;
constexpr size_t kFrameTranslateAt = 12;

// What the format's identifier and version fields hold: "IDP2" and 8.
constexpr int32_t kMd2Identifier = 0x32504449;
constexpr int32_t kMd2Version = 8;

// Append a value in little-endian byte order.
void PutInt32(std::vector<uint8_t>& bytes, int32_t value);
void PutInt16(std::vector<uint8_t>& bytes, int16_t value);
void PutFloat(std::vector<uint8_t>& bytes, float value);

// Overwrite the bytes at `offset` with a value, e.g. a header field.
void StoreInt32(std::vector<uint8_t>& bytes, size_t offset, int32_t value);
void StoreInt16(std::vector<uint8_t>& bytes, size_t offset, int16_t value);
void StoreFloat(std::vector<uint8_t>& bytes, size_t offset, float value);

// A frame as it is written: its head, then its packed vertices.
struct Md2FileFrame {
  std::array<float, 3> scale;
  std::array<float, 3> translate;
  std::string name;  // cut at 16 characters, padded with zeros; not terminated at 16
  std::vector<std::array<uint8_t, 4>> vertices;  // x, y, z, normal index
};

struct Md2FileModel {
  int32_t skinWidth;
  int32_t skinHeight;
  std::vector<std::array<int16_t, 3>> triangles;  // vertex indices
  std::vector<Md2FileFrame> frames;               // all with as many vertices as the first
};

// The whole file: header, triangles, frames. The vertex count is the first frame's (0
// without frames); the header's frame size is computed from it.
std::vector<uint8_t> LayOutModelFile(const Md2FileModel& model);
