// Small MD2 files made by the tests themselves. The bytes are laid out here by hand,
// independently of the reader's decoding, so a byte-order or offset fault in the reader
// cannot cancel out against the same fault in the fixture.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "md2/md2_reader.h"

using Bytes = std::vector<uint8_t>;

inline void PutInt32(Bytes& bytes, int32_t value) {
  const auto bits = static_cast<uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(bits >> shift));
}

inline void PutInt16(Bytes& bytes, int16_t value) {
  const auto bits = static_cast<uint16_t>(value);
  bytes.push_back(static_cast<uint8_t>(bits));
  bytes.push_back(static_cast<uint8_t>(bits >> 8));
}

inline void PutFloat(Bytes& bytes, float value) {
  PutInt32(bytes, std::bit_cast<int32_t>(value));
}

// Overwrites the 32-bit field at `offset`, e.g. a header field.
inline void SetInt32At(Bytes& bytes, size_t offset, int32_t value) {
  Bytes field;
  PutInt32(field, value);
  std::memcpy(bytes.data() + offset, field.data(), 4);
}

// Offsets of the header fields the tests change.
constexpr size_t kFrameSizeAt = 16;
constexpr size_t kVertexCountAt = 24;
constexpr size_t kTriangleCountAt = 32;
constexpr size_t kFrameCountAt = 40;
constexpr size_t kTriangleOffsetAt = 52;
constexpr size_t kFrameOffsetAt = 56;

struct TestFrame {
  std::array<float, 3> scale;
  std::array<float, 3> translate;
  std::vector<std::array<uint8_t, 4>> vertices;  // x, y, z, normal index
};

struct TestModel {
  std::vector<std::array<int16_t, 3>> triangles;
  std::vector<TestFrame> frames;  // all with the same number of vertices
};

// A well-formed file: header, triangles at 68, then the frames. Frame names are 16
// characters without a terminator.
inline Bytes ModelBytes(const TestModel& model) {
  const auto vertexCount =
      static_cast<int32_t>(model.frames.empty() ? 0 : model.frames[0].vertices.size());
  const auto triangleCount = static_cast<int32_t>(model.triangles.size());
  const auto frameCount = static_cast<int32_t>(model.frames.size());
  const int32_t frameSize = 40 + 4 * vertexCount;
  const int32_t triangleOffset = 68;
  const int32_t frameOffset = triangleOffset + 12 * triangleCount;
  const int32_t endOffset = frameOffset + frameSize * frameCount;
  Bytes bytes;
  for (int32_t field : {0x32504449, 8, 64, 64, frameSize, 0, vertexCount, 0, triangleCount, 0,
                        frameCount, 68, 68, triangleOffset, frameOffset, endOffset, endOffset})
    PutInt32(bytes, field);
  for (const auto& triangle : model.triangles) {
    for (int16_t index : triangle) PutInt16(bytes, index);
    for (int k = 0; k < 3; ++k) PutInt16(bytes, 0);
  }
  for (const TestFrame& frame : model.frames) {
    for (float value : frame.scale) PutFloat(bytes, value);
    for (float value : frame.translate) PutFloat(bytes, value);
    for (char c : std::string("frame-name-16chr")) bytes.push_back(static_cast<uint8_t>(c));
    for (const auto& vertex : frame.vertices)
      bytes.insert(bytes.end(), vertex.begin(), vertex.end());
  }
  return bytes;
}

// Gives each test a fresh folder for its files and closes the reader's file afterwards,
// since the reader keeps one file for the whole program.
class ModelFileTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "md2-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }

  void TearDown() override {
    CloseModelFile();
    std::filesystem::remove_all(folder_);
  }

  std::string WriteFile(const std::string& name, const Bytes& bytes) {
    const std::string path = (folder_ / name).string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  // Writes the bytes, opens them as the model and reads the header.
  Md2Header OpenBytes(const Bytes& bytes) {
    OpenModelFile(WriteFile("model.md2", bytes).c_str());
    Md2Header header{};
    ReadModelHeader(header);
    return header;
  }

 private:
  std::filesystem::path folder_;
};
