// Small MD2 files made by the tests themselves. The bytes are laid out by the MD2
// writer, which shares nothing with the reader's decoding, so a byte-order or offset
// fault in the reader cannot cancel out against the same fault in the fixture.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "md2/md2_reader.h"
#include "md2/md2_writer.h"

using Bytes = std::vector<uint8_t>;

struct TestFrame {
  std::array<float, 3> scale;
  std::array<float, 3> translate;
  std::vector<std::array<uint8_t, 4>> vertices;  // x, y, z, normal index
};

struct TestModel {
  std::vector<std::array<int16_t, 3>> triangles;
  std::vector<TestFrame> frames;  // all with the same number of vertices
};

// A well-formed file: header, triangles at 68, then the frames. Skins are 64 x 64 and
// frame names are 16 characters without a terminator.
inline Bytes ModelBytes(const TestModel& model) {
  Md2FileModel file = {64, 64, model.triangles, {}};
  for (const TestFrame& frame : model.frames)
    file.frames.push_back({frame.scale, frame.translate, "frame-name-16chr", frame.vertices});
  return LayOutModelFile(file);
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
    md2::CloseModelFile();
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
    md2::OpenModelFile(WriteFile("model.md2", bytes).c_str());
    Md2Header header{};
    md2::ReadModelHeader(header);
    return header;
  }

 private:
  std::filesystem::path folder_;
};
