#include "md2/md2_reader.h"

#include <unistd.h>

#include <bit>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "common/open_file.h"
#include "md2/buffered_read.h"

namespace {

constexpr int32_t kHeaderSize = 68;
constexpr int32_t kTriangleSize = 12;
constexpr int32_t kFrameHeaderSize = 40;
constexpr int32_t kPackedVertexSize = 4;

// The one model file of the program, -1 while none is open. A failed open leaves -1, so
// reads fill nothing until the next open. A failure is not remembered: every later open
// and read is attempted as usual.
int modelFile = -1;
// The kept blocks, emptied whenever a model is opened or closed.
ReadBuffer readBuffer = {};

// Little-endian fields are assembled byte by byte so the host's byte order never matters.
int32_t LoadInt32(const uint8_t* bytes) {
  return static_cast<int32_t>(uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 |
                              uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24);
}

void StoreInt32(uint8_t* bytes, int32_t value) {
  const auto bits = static_cast<uint32_t>(value);
  bytes[0] = static_cast<uint8_t>(bits);
  bytes[1] = static_cast<uint8_t>(bits >> 8);
  bytes[2] = static_cast<uint8_t>(bits >> 16);
  bytes[3] = static_cast<uint8_t>(bits >> 24);
}

int16_t LoadInt16(const uint8_t* bytes) {
  return static_cast<int16_t>(bytes[0] | bytes[1] << 8);
}

void StoreInt16(uint8_t* bytes, int16_t value) {
  const auto bits = static_cast<uint16_t>(value);
  bytes[0] = static_cast<uint8_t>(bits);
  bytes[1] = static_cast<uint8_t>(bits >> 8);
}

float LoadFloat(const uint8_t* bytes) {
  return std::bit_cast<float>(LoadInt32(bytes));
}

void StoreFloat(uint8_t* bytes, float value) {
  StoreInt32(bytes, std::bit_cast<int32_t>(value));
}

// Positions wrap at 32 bits like the file's own integers. Unsigned arithmetic keeps the
// wrap defined; the conversion back to signed is modular.
int32_t WrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

int32_t WrapMultiply(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// Each record converts to and from its bytes in the file. A read starts from the bytes of
// the record as it stands, lets the file overwrite what it supplies and converts back, so
// a short read keeps the rest of the record, down to the byte.

constexpr int32_t Md2Header::*kHeaderFields[] = {
    &Md2Header::identifier,     &Md2Header::version,        &Md2Header::skinWidth,
    &Md2Header::skinHeight,     &Md2Header::frameSize,      &Md2Header::skinCount,
    &Md2Header::vertexCount,    &Md2Header::texCoordCount,  &Md2Header::triangleCount,
    &Md2Header::commandCount,   &Md2Header::frameCount,     &Md2Header::skinOffset,
    &Md2Header::texCoordOffset, &Md2Header::triangleOffset, &Md2Header::frameOffset,
    &Md2Header::commandOffset,  &Md2Header::endOffset};
static_assert(std::size(kHeaderFields) * 4 == kHeaderSize);

void ToBytes(const Md2Header& header, uint8_t* bytes) {
  for (size_t i = 0; i < std::size(kHeaderFields); ++i)
    StoreInt32(bytes + 4 * i, header.*kHeaderFields[i]);
}

void FromBytes(const uint8_t* bytes, Md2Header& header) {
  for (size_t i = 0; i < std::size(kHeaderFields); ++i)
    header.*kHeaderFields[i] = LoadInt32(bytes + 4 * i);
}

void ToBytes(const Md2Triangle& triangle, uint8_t* bytes) {
  for (int k = 0; k < 3; ++k) {
    StoreInt16(bytes + 2 * k, triangle.vertexIndex[k]);
    StoreInt16(bytes + 6 + 2 * k, triangle.texCoordIndex[k]);
  }
}

void FromBytes(const uint8_t* bytes, Md2Triangle& triangle) {
  for (int k = 0; k < 3; ++k) {
    triangle.vertexIndex[k] = LoadInt16(bytes + 2 * k);
    triangle.texCoordIndex[k] = LoadInt16(bytes + 6 + 2 * k);
  }
}

void ToBytes(const Md2FrameHeader& frameHeader, uint8_t* bytes) {
  for (int j = 0; j < 3; ++j) {
    StoreFloat(bytes + 4 * j, frameHeader.scale[j]);
    StoreFloat(bytes + 12 + 4 * j, frameHeader.translate[j]);
  }
  std::memcpy(bytes + 24, frameHeader.name, sizeof frameHeader.name);
}

void FromBytes(const uint8_t* bytes, Md2FrameHeader& frameHeader) {
  for (int j = 0; j < 3; ++j) {
    frameHeader.scale[j] = LoadFloat(bytes + 4 * j);
    frameHeader.translate[j] = LoadFloat(bytes + 12 + 4 * j);
  }
  std::memcpy(frameHeader.name, bytes + 24, sizeof frameHeader.name);
}

void ToBytes(const Md2PackedVertex& vertex, uint8_t* bytes) {
  bytes[0] = vertex.x;
  bytes[1] = vertex.y;
  bytes[2] = vertex.z;
  bytes[3] = vertex.normalIndex;
}

void FromBytes(const uint8_t* bytes, Md2PackedVertex& vertex) {
  vertex.x = bytes[0];
  vertex.y = bytes[1];
  vertex.z = bytes[2];
  vertex.normalIndex = bytes[3];
}

template <int32_t size, typename Record>
void ReadRecord(int32_t position, Record& record) {
  uint8_t bytes[size];
  ToBytes(record, bytes);
  ReadBuffered(readBuffer, modelFile, position, bytes, size);
  FromBytes(bytes, record);
}

// The product of a byte and a float is exact in a double, so the sum is rounded once.
double DecodeAxis(uint8_t byte, float scale, float translate) {
  return static_cast<double>(byte) * scale + translate;
}

}  // namespace

namespace md2 {

void OpenModelFile(const char* name) {
  CloseModelFile();
  modelFile = OpenFileByName(name);
}

void ReadModelHeader(Md2Header& header) {
  ReadRecord<kHeaderSize>(0, header);
}

void ReadTriangle(const Md2Header& header, int32_t i, Md2Triangle& triangle) {
  ReadRecord<kTriangleSize>(WrapAdd(header.triangleOffset, WrapMultiply(kTriangleSize, i)),
                            triangle);
}

int32_t FramePosition(const Md2Header& header, int32_t f) {
  const int32_t frameSize =
      WrapAdd(kFrameHeaderSize, WrapMultiply(kPackedVertexSize, header.vertexCount));
  return WrapAdd(header.frameOffset, WrapMultiply(f, frameSize));
}

void ReadFrameHeader(int32_t position, Md2FrameHeader& frameHeader) {
  ReadRecord<kFrameHeaderSize>(position, frameHeader);
}

void ReadPackedVertex(int32_t framePosition, int32_t n, Md2PackedVertex& vertex) {
  const int32_t position =
      WrapAdd(WrapAdd(framePosition, kFrameHeaderSize), WrapMultiply(kPackedVertexSize, n));
  ReadRecord<kPackedVertexSize>(position, vertex);
}

ModelPoint DecodeVertex(const Md2PackedVertex& vertex, const Md2FrameHeader& frameHeader) {
  return {DecodeAxis(vertex.x, frameHeader.scale[0], frameHeader.translate[0]),
          DecodeAxis(vertex.y, frameHeader.scale[1], frameHeader.translate[1]),
          DecodeAxis(vertex.z, frameHeader.scale[2], frameHeader.translate[2])};
}

void CloseModelFile() {
  if (modelFile >= 0) close(modelFile);
  modelFile = -1;
  EmptyReadBuffer(readBuffer);
}

}  // namespace md2
