// The writer lays out the bytes that the reader's tests, the samples and the malformed
// files are made of; these tests check its byte order and offsets against bytes written
// out by hand.
#include "md2/md2_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

int32_t Int32At(const Bytes& bytes, size_t offset) {
  return static_cast<int32_t>(uint32_t{bytes[offset]} | uint32_t{bytes[offset + 1]} << 8 |
                              uint32_t{bytes[offset + 2]} << 16 |
                              uint32_t{bytes[offset + 3]} << 24);
}

TEST(Md2WriterTest, PutsAppendLittleEndianValues) {
  Bytes bytes = {0xEE};
  PutInt32(bytes, static_cast<int32_t>(0xF1E2D3C4u));
  PutInt16(bytes, static_cast<int16_t>(0xA1B2));
  PutFloat(bytes, 1.0f);  // 0x3F800000
  EXPECT_EQ(bytes, (Bytes{0xEE, 0xC4, 0xD3, 0xE2, 0xF1, 0xB2, 0xA1, 0x00, 0x00, 0x80, 0x3F}));
}

TEST(Md2WriterTest, StoresOverwriteOnlyTheirOwnBytes) {
  Bytes bytes(13, 0xEE);
  StoreInt32(bytes, 1, static_cast<int32_t>(0xF1E2D3C4u));
  StoreInt16(bytes, 6, static_cast<int16_t>(0xA1B2));
  StoreFloat(bytes, 8, -2.0f);  // 0xC0000000
  EXPECT_EQ(bytes,
            (Bytes{0xEE, 0xC4, 0xD3, 0xE2, 0xF1, 0xEE, 0xB2, 0xA1, 0x00, 0x00, 0x00, 0xC0, 0xEE}));
}

TEST(Md2WriterTest, LaysOutHeaderTrianglesAndFrames) {
  // One triangle and two frames of two vertices; the second frame's name is too long.
  const Md2FileModel model = {
      64,
      32,
      {{1, 0, -2}},
      {{{1, 1, 1}, {0, 0, 0}, "a", {{1, 2, 3, 4}, {5, 6, 7, 8}}},
       {{-2, 1, 1}, {0, 0, 1}, "seventeen-chars-x", {{9, 10, 11, 12}, {13, 14, 15, 16}}}}};
  const Bytes bytes = LayOutModelFile(model);
  ASSERT_EQ(bytes.size(), 68u + 12 + 2 * (40 + 8));

  const std::pair<size_t, int32_t> header[] = {
      {0, 0x32504449}, {4, 8},   {8, 64},  {12, 32},  {16, 48}, {20, 0},
      {24, 2},         {28, 0},  {32, 1},  {36, 0},   {40, 2},  {44, 68},
      {48, 68},        {52, 68}, {56, 80}, {60, 176}, {64, 176}};
  for (const auto& [offset, value] : header) EXPECT_EQ(Int32At(bytes, offset), value) << offset;

  EXPECT_EQ(Bytes(bytes.begin() + 68, bytes.begin() + 80),
            (Bytes{1, 0, 0, 0, 0xFE, 0xFF, 0, 0, 0, 0, 0, 0}));

  // Frame 1: scale -2.0f (0xC0000000) first, the name cut to 16 characters, then the
  // vertices.
  const size_t frame1 = 80 + 48;
  EXPECT_EQ(Int32At(bytes, frame1), static_cast<int32_t>(0xC0000000u));
  EXPECT_EQ(Int32At(bytes, frame1 + 20), 0x3F800000);  // translate z 1.0f
  EXPECT_EQ(std::string(bytes.begin() + frame1 + 24, bytes.begin() + frame1 + 40),
            "seventeen-chars-");
  EXPECT_EQ(Bytes(bytes.begin() + frame1 + 40, bytes.end()),
            (Bytes{9, 10, 11, 12, 13, 14, 15, 16}));
  // A short name is padded with zeros.
  EXPECT_EQ(Bytes(bytes.begin() + 80 + 24, bytes.begin() + 80 + 40),
            (Bytes{'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

}  // namespace
