// MD2 model reader.
//
// Reads the records a model viewer draws with, each one at the moment it is needed,
// from one program-wide open file: the 68-byte header, 12-byte triangles, 40-byte frame
// heads and 4-byte packed vertices, all little-endian. It does not read skins, texture
// coordinates, normals or drawing commands, and it never holds the model in memory:
// viewers read the records again on every drawing pass.
//
// Bad input is used as it stands. Nothing is validated; counts, offsets and indices
// only decide which bytes are fetched, and position arithmetic wraps at 32 bits. A read
// fills its record only as far as the file goes: a missing file, a negative position
// or one past the end leaves the rest of the record as it was. No operation reports a
// failure.
#pragma once

#include <cstdint>

// The records belong to the caller and start zeroed ({}); reads overwrite only what the
// file supplies.

struct Md2Header {
  int32_t identifier;
  int32_t version;
  int32_t skinWidth;
  int32_t skinHeight;
  int32_t frameSize;  // ignored: the frame size follows from vertexCount
  int32_t skinCount;
  int32_t vertexCount;
  int32_t texCoordCount;
  int32_t triangleCount;
  int32_t commandCount;
  int32_t frameCount;
  int32_t skinOffset;
  int32_t texCoordOffset;
  int32_t triangleOffset;
  int32_t frameOffset;
  int32_t commandOffset;
  int32_t endOffset;
};

struct Md2Triangle {
  int16_t vertexIndex[3];
  int16_t texCoordIndex[3];  // read with the record, not used
};

struct Md2FrameHeader {
  float scale[3];
  float translate[3];
  char name[16];  // not necessarily terminated; not used
};

struct Md2PackedVertex {
  uint8_t x;
  uint8_t y;
  uint8_t z;
  uint8_t normalIndex;  // read with the record, not used
};

struct ModelPoint {
  double x;
  double y;
  double z;
};

// The reader's procedures, in a namespace of their own: other readers have
// names like theirs.
namespace md2 {

// Opens the model, closing any model still open. Only the first 255 characters of the
// name are used.
void OpenModelFile(const char* name);
// The first read after opening: bytes 0-67.
void ReadModelHeader(Md2Header& header);
// Triangle i lies at triangleOffset + 12 * i.
void ReadTriangle(const Md2Header& header, int32_t i, Md2Triangle& triangle);
// frameOffset + f * (40 + 4 * vertexCount), wrapped to 32 bits.
int32_t FramePosition(const Md2Header& header, int32_t f);
void ReadFrameHeader(int32_t position, Md2FrameHeader& frameHeader);
// Packed vertex n lies at framePosition + 40 + 4 * n.
void ReadPackedVertex(int32_t framePosition, int32_t n, Md2PackedVertex& vertex);
// byte * scale + translate per axis, the byte taken as 0-255.
ModelPoint DecodeVertex(const Md2PackedVertex& vertex, const Md2FrameHeader& frameHeader);
void CloseModelFile();

}  // namespace md2
