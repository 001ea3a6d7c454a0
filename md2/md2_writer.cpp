/*
 * Lays out an MD2 model as file bytes: header, triangles, then frames, with no gaps. Sizes and
 * offsets are computed from the element counts first and stored in a zeroed header; the records
 * are then appended in that same order, so the offsets hold only while each append adds exactly
 * the size assumed. The Store functions overwrite bytes already present, while the Put functions
 * grow the vector and store into its new end.
 */
#include "md2/md2_writer.h"

#include <algorithm>
#include <bit>

// Low byte first whatever the host's byte order: 0x01020304 is stored as 04 03 02 01. The four
// bytes at offset must already exist.
void StoreInt32(std::vector<uint8_t>& bytes, size_t offset, int32_t value) {
  const auto bits = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(bits >> (8 * i));
}

void StoreInt16(std::vector<uint8_t>& bytes, size_t offset, int16_t value) {
  const auto bits = static_cast<uint16_t>(value);
  bytes[offset] = static_cast<uint8_t>(bits);
  bytes[offset + 1] = static_cast<uint8_t>(bits >> 8);
}

void StoreFloat(std::vector<uint8_t>& bytes, size_t offset, float value) {
  StoreInt32(bytes, offset, std::bit_cast<int32_t>(value));
}

void PutInt32(std::vector<uint8_t>& bytes, int32_t value) {
  bytes.resize(bytes.size() + 4);
  StoreInt32(bytes, bytes.size() - 4, value);
}

void PutInt16(std::vector<uint8_t>& bytes, int16_t value) {
  bytes.resize(bytes.size() + 2);
  StoreInt16(bytes, bytes.size() - 2, value);
}

void PutFloat(std::vector<uint8_t>& bytes, float value) {
  PutInt32(bytes, std::bit_cast<int32_t>(value));
}

// The first frame sets the vertex count for the file, 0 without frames. The other frames need the
// same count, or those after them miss their computed positions.
std::vector<uint8_t> LayOutModelFile(const Md2FileModel& model) {
  const auto vertexCount =
      static_cast<int32_t>(model.frames.empty() ? 0 : model.frames[0].vertices.size());
  const auto triangleCount = static_cast<int32_t>(model.triangles.size());
  const auto frameCount = static_cast<int32_t>(model.frames.size());
  const int32_t frameSize = kFrameHeaderSize + kPackedVertexSize * vertexCount;
  const int32_t triangleOffset = kHeaderSize;
  const int32_t frameOffset = triangleOffset + kTriangleSize * triangleCount;
  const int32_t endOffset = frameOffset + frameSize * frameCount;

  std::vector<uint8_t> bytes(kHeaderSize, 0);
  StoreInt32(bytes, kIdentifierAt, kMd2Identifier);
  StoreInt32(bytes, kVersionAt, kMd2Version);
  StoreInt32(bytes, kSkinWidthAt, model.skinWidth);
  StoreInt32(bytes, kSkinHeightAt, model.skinHeight);
  StoreInt32(bytes, kFrameSizeAt, frameSize);
  StoreInt32(bytes, kSkinCountAt, 0);
  StoreInt32(bytes, kVertexCountAt, vertexCount);
  StoreInt32(bytes, kTexCoordCountAt, 0);
  StoreInt32(bytes, kTriangleCountAt, triangleCount);
  StoreInt32(bytes, kCommandCountAt, 0);
  StoreInt32(bytes, kFrameCountAt, frameCount);
  // Skins and texture coordinates have count 0, so their offsets take no space and coincide with
  // the start of the triangles.
  StoreInt32(bytes, kSkinOffsetAt, kHeaderSize);
  StoreInt32(bytes, kTexCoordOffsetAt, kHeaderSize);
  StoreInt32(bytes, kTriangleOffsetAt, triangleOffset);
  StoreInt32(bytes, kFrameOffsetAt, frameOffset);
  StoreInt32(bytes, kCommandOffsetAt, endOffset);
  StoreInt32(bytes, kEndOffsetAt, endOffset);

  for (const auto& triangle : model.triangles) {
    for (int16_t index : triangle) PutInt16(bytes, index);
    for (int k = 0; k < 3; ++k) PutInt16(bytes, 0);  // texture coordinate indices
  }
  for (const Md2FileFrame& frame : model.frames) {
    for (float value : frame.scale) PutFloat(bytes, value);
    for (float value : frame.translate) PutFloat(bytes, value);
    // Shorter names are padded with zeros; one of 16 characters or more is cut to 16 and has no
    // terminator.
    char name[16] = {};
    std::copy_n(frame.name.begin(), std::min(frame.name.size(), sizeof name), name);
    bytes.insert(bytes.end(), name, name + sizeof name);
    for (const auto& vertex : frame.vertices)
      bytes.insert(bytes.end(), vertex.begin(), vertex.end());
  }
  return bytes;
}
