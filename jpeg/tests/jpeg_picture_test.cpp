// The reconstruction tables, block reconstruction, colour conversion, and
// whole pictures drawn into the window: MCU shapes, partial MCUs, restart
// intervals, one-component scans, the end of the data, and the fast paths
// against the plain ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "common/rounding.h"
#include "jpeg/jpeg_colour.h"
#include "jpeg/jpeg_first_draw.h"
#include "jpeg/jpeg_reconstruct.h"
#include "jpeg/tests/jpeg_plain_stages.h"
#include "jpeg/tests/jpeg_test_file.h"
#include "jpeg/tests/jpeg_window_test.h"

namespace {

// --- Tables ---------------------------------------------------------------------------

struct BasisRow {
  int a, b;
  int32_t entries[16];  // n = 0-15
};

TEST(JpegTables, BasisTableHoldsFiveBitWeights) {
  JpegDecoderState state;
  BuildBasisTable(state.tables);
  const BasisRow rows[] = {
      {0, 0, {16, 22, 21, 19, 16, 13, 9, 4, 22, 31, 29, 26, 22, 17, 12, 6}},
      {7, 7, {16, -22, 21, -19, 16, -13, 9, -4, -22, 31, -29, 26, -22, 17, -12, 6}},
      {3, 4, {16, -4, -21, 13, 16, -19, -9, 22, 4, -1, -6, 3, 4, -5, -2, 6}},
  };
  for (const BasisRow& row : rows)
    for (int n = 0; n < 16; ++n)
      EXPECT_EQ(state.tables.BasisTable[row.a][row.b][n], row.entries[n])
          << "a " << row.a << ", b " << row.b << ", n " << n;
  for (int a = 0; a < 8; ++a)
    for (int b = 0; b < 8; ++b) {
      EXPECT_EQ(state.tables.BasisTable[a][b][0], 16);
      for (int n = 0; n < 64; ++n) {
        EXPECT_LE(std::abs(state.tables.BasisTable[a][b][n]), 31);
        // Each entry is the product of a row and a column weight, so the
        // table is symmetric under swapping rows with columns.
        EXPECT_EQ(state.tables.BasisTable[a][b][n],
                  state.tables.BasisTable[b][a][n % 8 * 8 + n / 8]);
      }
    }
  // Every entry is the weight worked out in extended precision, rounded.
  const long double pi = std::numbers::pi_v<long double>;
  const long double root2 = std::sqrt(2.0L);
  for (int a = 0; a < 8; ++a)
    for (int b = 0; b < 8; ++b)
      for (int n = 0; n < 64; ++n) {
        const int u = n / 8;
        const int v = n % 8;
        double t = static_cast<double>(std::cos(u * (2 * a + 1) * pi / 16) * 128 *
                                       std::cos(v * (2 * b + 1) * pi / 16));
        if (u == 0) t = static_cast<double>(t / root2);
        if (v == 0) t = static_cast<double>(t / root2);
        EXPECT_EQ(state.tables.BasisTable[a][b][n], static_cast<int32_t>(RoundHalfEven(t / 4)))
            << "a " << a << ", b " << b << ", n " << n;
      }
}

TEST(JpegTables, ZigzagPositionIsTheStandardOrder) {
  // The natural index of each zigzag position, as the format lists it.
  const int natural[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                           12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                           35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                           58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
  JpegDecoderState state;
  BuildZigzagPosition(state.tables);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(state.tables.ZigzagPosition[natural[i]], i) << natural[i];
}

// --- Reconstruction -------------------------------------------------------------------

struct Reconstructed {
  std::unique_ptr<JpegDecoderState> state{new JpegDecoderState};
  Reconstructed() {
    StartJpegState(*state);
    BuildBasisTable(state->tables);
    BuildZigzagPosition(state->tables);
    BuildReconstructionTables(state->tables, state->fast);
  }
};

TEST(JpegReconstruction, DcOnlyBlocksTruncateTowardZero) {
  const struct {
    uint16_t q;
    int32_t dc;
    int sample;
  } cases[] = {
      {1, -8, 127},   {1, 8, 129},
      {1, 0, 128},    {1, -7, 128},  // sum -112: truncated to 0, not rounded down to -1
      {1, -9, 127},   {2, -50, 116},
      {10, 100, 253}, {10, 120, 255},  // clamped from 278
      {10, -120, 0},                   // clamped from -22
      {16, 3, 134},
  };
  for (const auto& c : cases) {
    // Plain, fast, and fast told that only the DC coefficient is there.
    for (int path = 0; path < 3; ++path) {
      Reconstructed r;
      r.state->tables.quantTables[0][0] = c.q;
      r.state->mcu.blockCoefficients[0] = c.dc;
      const BlockCoefficients& block = r.state->mcu.blockCoefficients;
      path > 0 ? ReconstructBlockFast(*r.state, block, 1, 1, 1, path == 2)
               : ReconstructBlock(*r.state, block, 1, 1, 1);
      for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y)
          ASSERT_EQ(r.state->mcu.McuBuffer[x][y][0], c.sample) << "q " << c.q << ", dc " << c.dc;
    }
  }
}

TEST(JpegReconstruction, ComponentsFillTheirBytesAtTheirBlockPositions) {
  Reconstructed r;
  std::fill(&r.state->mcu.McuBuffer[0][0][0], &r.state->mcu.McuBuffer[0][0][0] + 16 * 16 * 3, 7);
  r.state->tables.quantTables[0][0] = 1;
  r.state->mcu.blockCoefficients[0] = 80;  // 138
  ReconstructBlock(*r.state, r.state->mcu.blockCoefficients, 2, 2,
                   1);  // Cb block: columns 8-15, rows 0-7, bytes 1 and 2
  EXPECT_EQ(r.state->mcu.McuBuffer[8][0][0], 7);
  EXPECT_EQ(r.state->mcu.McuBuffer[8][0][1], 138);
  EXPECT_EQ(r.state->mcu.McuBuffer[15][7][2], 138);
  EXPECT_EQ(r.state->mcu.McuBuffer[7][0][1], 7);
  EXPECT_EQ(r.state->mcu.McuBuffer[8][8][1], 7);
  ReconstructBlock(*r.state, r.state->mcu.blockCoefficients, 3, 1,
                   2);  // Cr: columns 0-7, rows 8-15, byte 2
  EXPECT_EQ(r.state->mcu.McuBuffer[0][8][1], 7);
  EXPECT_EQ(r.state->mcu.McuBuffer[7][15][2], 138);
  ReconstructBlock(*r.state, r.state->mcu.blockCoefficients, 1, 1, 1);  // Y: all three bytes
  EXPECT_EQ(r.state->mcu.McuBuffer[3][3][0], 138);
  EXPECT_EQ(r.state->mcu.McuBuffer[3][3][1], 138);
  EXPECT_EQ(r.state->mcu.McuBuffer[3][3][2], 138);
}

TEST(JpegReconstruction, SkippingZeroCoefficientsGivesTheFullSum) {
  std::mt19937 random(11);
  for (int round = 0; round < 600; ++round) {
    Reconstructed plain;
    Reconstructed fast;
    // Sparse blocks like photos, dense ones, huge values that wrap the 32-bit
    // sum, and dense ones whose weights just fit in 16 bits.
    const int style = round % 4;
    for (int table = 0; table < 4; ++table)
      for (int i = 0; i < 64; ++i)
        plain.state->tables.quantTables[table][i] =
            static_cast<uint16_t>(style == 2   ? random()
                                  : style == 3 ? 1 + random() % 32
                                               : 1 + random() % 100);
    for (int i = 0; i < 64; ++i) {
      int32_t value = 0;
      if (style == 0 && random() % 6 == 0) value = static_cast<int32_t>(random() % 401) - 200;
      if (style == 1) value = static_cast<int32_t>(random() % 2047) - 1023;
      if (style == 2 && random() % 3 == 0) value = static_cast<int32_t>(random());
      if (style == 3) value = static_cast<int32_t>(random() % 2047) - 1023;
      if (style == 3 && random() % 5 == 0) value = 1024 * (random() % 2 ? 1 : -1);
      plain.state->mcu.blockCoefficients[i] = value;
    }
    std::copy_n(&plain.state->tables.quantTables[0][0], 4 * 64,
                &fast.state->tables.quantTables[0][0]);
    std::copy_n(plain.state->mcu.blockCoefficients, 64, fast.state->mcu.blockCoefficients);
    // The bytes that a block leaves alone must stay as they were.
    for (int i = 0; i < 768; ++i)
      (&plain.state->mcu.McuBuffer[0][0][0])[i] = static_cast<uint8_t>(random());
    std::copy_n(&plain.state->mcu.McuBuffer[0][0][0], 768, &fast.state->mcu.McuBuffer[0][0][0]);
    const int k = 1 + round % 3;
    plain.state->frame.limited[k].quantTable = fast.state->frame.limited[k].quantTable = round % 4;
    const int hb = 1 + round % 2;
    const int vb = 1 + round / 2 % 2;
    ReconstructBlock(*plain.state, plain.state->mcu.blockCoefficients, k, hb, vb);
    const BlockCoefficients& coefficients = fast.state->mcu.blockCoefficients;
    const bool onlyDc =
        std::all_of(coefficients + 1, coefficients + 64, [](int32_t c) { return c == 0; });
    ReconstructBlockFast(*fast.state, coefficients, k, hb, vb, onlyDc);
    ASSERT_TRUE(std::equal(&plain.state->mcu.McuBuffer[0][0][0],
                           &plain.state->mcu.McuBuffer[0][0][0] + 768,
                           &fast.state->mcu.McuBuffer[0][0][0]))
        << "round " << round;
  }
}

// Every vector path the processor has (AVX-512 and AVX2, which it chooses
// among by the number of pixels read and of coefficients other than zero),
// against the plain sums: blocks of 1 to 64 coefficients, and selections of
// one pixel to the whole block, for the blocks of the first-scan path and for
// the stored ones.
TEST(JpegReconstruction, VectorPathsGiveThePlainSamplesOfThePixelsRead) {
  const bool hadAvx512 = jpegUseAvx512;
  std::mt19937 random(29);
  Reconstructed plain;
  Reconstructed fast;
  for (const bool avx512 : {true, false}) {
    if (avx512 && !hadAvx512) continue;
    jpegUseAvx512 = avx512;
    for (int round = 0; round < 2000; ++round) {
      uint16_t* q = plain.state->tables.quantTables[0];
      for (int i = 0; i < 64; ++i) q[i] = static_cast<uint16_t>(1 + random() % 40);
      std::copy_n(q, 64, fast.state->tables.quantTables[0]);
      const int nonZero = 1 + round % 64;
      BlockCoefficients& coefficients = plain.state->mcu.blockCoefficients;
      std::fill_n(coefficients, 64, 0);
      for (int i = 0; i < nonZero; ++i)
        coefficients[random() % (round % 3 ? 16 + round % 48 : 64)] =
            static_cast<int32_t>(random() % 101) - 50;
      coefficients[0] = static_cast<int32_t>(random() % 201) - 100;
      // One pixel up to the whole block; few-pixel selections most often.
      const unsigned rows = round % 5 == 0 ? 0xFFu : 1u << random() % 8 | (random() & random());
      const unsigned columns = round % 7 == 0 ? 0xFFu : 1u << random() % 8 | (random() & random());
      const McuBlock block{1 + round % 3, 1 + round / 3 % 2, 1 + round / 6 % 2, rows & 0xFF,
                           columns & 0xFF};
      // The bytes of the samples that a block leaves alone must stay too.
      uint8_t* plainBytes = &plain.state->mcu.McuBuffer[0][0][0];
      for (int i = 0; i < 768; ++i) plainBytes[i] = static_cast<uint8_t>(random());
      std::copy_n(plainBytes, 768, &fast.state->mcu.McuBuffer[0][0][0]);
      ReconstructBlock(plain.state->tables, q, coefficients, block.k, block.hb, block.vb,
                       plain.state->mcu.McuBuffer);
      const bool onlyDc =
          std::all_of(coefficients + 1, coefficients + 64, [](int32_t c) { return c == 0; });
      ReconstructBlockFast(fast.state->fast, q, coefficients, onlyDc, block,
                           fast.state->mcu.McuBuffer);
      int16_t stored[64];
      for (int i = 0; i < 64; ++i) stored[i] = static_cast<int16_t>(coefficients[i]);
      uint8_t storedSamples[64];
      ReconstructStoredBlockFast(fast.state->fast, stored, q, block.rows, block.columns,
                                 storedSamples, 8);
      for (int a = 0; a < 8; ++a)
        for (int b = 0; b < 8; ++b) {
          if (!(block.rows >> a & 1) || !(block.columns >> b & 1)) continue;
          const int x = b + 8 * (block.hb - 1);
          const int y = a + 8 * (block.vb - 1);
          for (int byte = 0; byte < 3; ++byte)
            ASSERT_EQ(fast.state->mcu.McuBuffer[x][y][byte], plain.state->mcu.McuBuffer[x][y][byte])
                << "AVX-512 " << avx512 << ", round " << round << ", pixel " << a << " " << b;
          ASSERT_EQ(storedSamples[8 * a + b], plain.state->mcu.McuBuffer[x][y][2])
              << "AVX-512 " << avx512 << ", round " << round << ", pixel " << a << " " << b;
        }
    }
  }
  jpegUseAvx512 = hadAvx512;
}

// --- Colour ---------------------------------------------------------------------------

TEST(JpegColour, ConvertsWithTruncatingDivisionsBy100) {
  const struct {
    int y, cb, cr;
    int red, green, blue;
  } cases[] = {
      {128, 128, 128, 128, 128, 128}, {255, 128, 255, 255, 165, 255},  // red clamped from 432
      {100, 50, 100, 61, 146, 0},  // -39, -46 and -138 truncated; blue clamped from -38
      {0, 255, 0, 0, 47, 224},     // red clamped from -179; green 0 - (-47.7 truncated)
      {50, 129, 127, 49, 50, 51},  // -1.4 gives -1, -0.37 gives 0, 1.77 gives 1
  };
  for (const auto& c : cases) {
    const RgbSample rgb = YCbCrToRgb(c.y, c.cb, c.cr);
    EXPECT_EQ(rgb.red, c.red) << c.y << " " << c.cb << " " << c.cr;
    EXPECT_EQ(rgb.green, c.green) << c.y << " " << c.cb << " " << c.cr;
    EXPECT_EQ(rgb.blue, c.blue) << c.y << " " << c.cb << " " << c.cr;
  }
}

TEST(JpegColour, DivisionBy100ByMultiplyAndShiftIsExactOverItsRange) {
  for (int32_t value = -32767; value <= 32767; ++value)
    ASSERT_EQ(DivideBy100(value), value / 100) << value;
}

TEST(JpegColour, ChromaOffsetsGiveTheConversionForEveryLevel) {
  // Every Cb and Cr pair, 256 at a time, against every Y.
  std::unique_ptr<JpegDecoderState> state{new JpegDecoderState};
  for (int cr = 0; cr < 256; ++cr) {
    for (int i = 0; i < 256; ++i) {
      state->mcu.McuBuffer[i / 16][i % 16][1] = static_cast<uint8_t>(i);
      state->mcu.McuBuffer[i / 16][i % 16][2] = static_cast<uint8_t>(cr);
    }
    ComputeChromaOffsets(state->mcu.McuBuffer, 16, state->fast);
    for (int cb = 0; cb < 256; ++cb)
      for (int y = 0; y < 256; ++y) {
        const RgbSample rgb = YCbCrToRgb(y, cb, cr);
        const int red = y + state->fast.chromaOffsets[0][cb];
        const int green = y - state->fast.chromaOffsets[1][cb];
        const int blue = y + state->fast.chromaOffsets[2][cb];
        ASSERT_EQ(std::clamp(red, 0, 255), rgb.red) << y << " " << cb << " " << cr;
        ASSERT_EQ(std::clamp(green, 0, 255), rgb.green) << y << " " << cb << " " << cr;
        ASSERT_EQ(std::clamp(blue, 0, 255), rgb.blue) << y << " " << cb << " " << cr;
      }
  }
}

TEST(JpegColour, VectorConversionGivesTheConversionForEveryLevel) {
  if (!HaveAvx2()) GTEST_SKIP() << "no AVX2";
  int16_t luma[256], cb[256], cr[256];
  uint32_t rgb[256];
  for (int i = 0; i < 256; ++i) luma[i] = static_cast<int16_t>(i);
  for (int b = 0; b < 256; ++b)
    for (int r = 0; r < 256; ++r) {
      std::fill_n(cb, 256, static_cast<int16_t>(b));
      std::fill_n(cr, 256, static_cast<int16_t>(r));
      ConvertYCbCrAvx2(256, luma, cb, cr, rgb);
      for (int y = 0; y < 256; ++y) {
        const RgbSample expected = YCbCrToRgb(y, b, r);
        ASSERT_EQ(rgb[y], expected.red | expected.green << 8 | expected.blue << 16)
            << y << " " << b << " " << r;
      }
    }
}

// --- Whole pictures -----------------------------------------------------------------------

class JpegPictures : public JpegWindowTest {
 protected:
  // Draws the file with the plain procedures and then with the fast ones, and
  // expects the same window calls, line for line.
  void ExpectSameWindowCalls(const std::string& path, const std::string& what) {
    SetUp();
    JpegDrawOptions plainOptions;
    plainOptions.plainStages = &kJpegPlainStages;
    DrawJpegFile(path.c_str(), kPicturePage, plainOptions);
    const std::vector<std::string> plain = TraceLines();
    SetUp();
    DrawJpegFile(path.c_str(), kPicturePage, {});
    EXPECT_EQ(TraceLines(), plain) << what;
  }
};

// The colour of a pixel computed here from the levels, independently of the
// decoder.
uint32_t ExpectedColour(int y, int cb, int cr) {
  auto clamp = [](int v) { return std::clamp(v, 0, 255); };
  return Rgb(clamp(y + 140 * (cr - 128) / 100),
             clamp(y - (34 * (cb - 128) + 71 * (cr - 128)) / 100),
             clamp(y + 177 * (cb - 128) / 100));
}

// Distinct levels for every block of every component.
int Level(int k, int column, int row) {
  return 40 + (k * 53 + column * 29 + row * 71) % 170;
}

struct ShapeCase {
  std::string name;
  std::vector<TestComponent> components;
};

TEST_F(JpegPictures, McuShapesTakeChromaFromTheirBlock) {
  const ShapeCase cases[] = {
      {"4:4:4", {{1, 1, 0}, {1, 1, 0}, {1, 1, 0}}},
      {"4:2:2", {{2, 1, 0}, {1, 1, 0}, {1, 1, 0}}},
      {"4:2:0", {{2, 2, 0}, {1, 1, 0}, {1, 1, 0}}},
      {"4:4:0", {{1, 2, 0}, {1, 1, 0}, {1, 1, 0}}},
      {"greyscale", {{1, 1, 0}}},
  };
  for (const ShapeCase& c : cases) {
    SetUp();
    const int width = 40, height = 24;  // partial MCUs at the right and bottom
    DrawJpegFile(
        WriteTestFile(DcPictureFile({width, height, c.components, 0, true, Level})).c_str(),
        kPicturePage, {});
    const int h = c.components[0].h, v = c.components[0].v;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const int luma = Level(1, x / 8, y / 8);
        // Chroma blocks cover a whole MCU: 8h x 8v pixels.
        const int cb = c.components.size() > 1 ? Level(2, x / (8 * h), y / (8 * v)) : 128;
        const int cr = c.components.size() > 1 ? Level(3, x / (8 * h), y / (8 * v)) : 128;
        ASSERT_EQ(PicturePixel(width, height, x, y), ExpectedColour(luma, cb, cr))
            << c.name << " at " << x << ", " << y;
      }
    EXPECT_EQ(TraceOf("PlotPixel").size(), static_cast<size_t>(width * height)) << c.name;
  }
}

TEST_F(JpegPictures, PartialMcuDrawsOnlyThePictureColumns) {
  // 20 pixels wide with 16-pixel MCUs: the second MCU draws columns 16-19.
  DrawJpegFile(JPEG_FIXTURES "/colour-420-20-wide.jpg", kPicturePage, {});
  std::vector<int> perColumn(30, 0);
  std::vector<std::string> plots = TraceOf("PlotPixel");
  for (const std::string& line : plots) {
    int x, y;
    ASSERT_EQ(std::sscanf(line.c_str(), "PlotPixel %d %d", &x, &y), 2);
    ++perColumn.at(x - LeftOf(20));
    ASSERT_GE(y - TopOf(12), 0);
    ASSERT_LT(y - TopOf(12), 12);
  }
  for (int x = 0; x < 30; ++x) EXPECT_EQ(perColumn[x], x < 20 ? 12 : 0) << x;
  // Within an MCU, from the last row and column back to the first.
  EXPECT_EQ(plots.front().substr(0, plots.front().rfind(' ')),
            "PlotPixel " + std::to_string(LeftOf(20) + 15) + " " + std::to_string(TopOf(12) + 11));
}

TEST_F(JpegPictures, EveryPixelGoesThroughMakeRgbColorThenPlotPixel) {
  DrawJpegFile(JPEG_FIXTURES "/colour-422.jpg", kPicturePage, {});
  const std::vector<std::string> trace = TraceLines();
  int plots = 0;
  for (size_t i = 0; i < trace.size(); ++i)
    if (trace[i].rfind("PlotPixel", 0) == 0) {
      ++plots;
      ASSERT_GT(i, 0u);
      ASSERT_EQ(trace[i - 1].rfind("MakeRgbColor", 0), 0u) << i;
      // The colour plotted is the one just made.
      const std::string colour = trace[i - 1].substr(trace[i - 1].rfind(' ') + 1);
      ASSERT_EQ(trace[i].substr(trace[i].rfind(' ') + 1), colour) << i;
    }
  EXPECT_EQ(plots, 48 * 32);
}

TEST_F(JpegPictures, RestartIntervalsAreCountedInMcus) {
  // Every 3 MCUs and every row (4 MCUs of 16x16), and every MCU of a 4:4:4
  // picture: each decodes to its exact levels.
  const struct {
    std::vector<TestComponent> components;
    uint16_t interval;
  } cases[] = {{{{2, 2, 0}, {1, 1, 0}, {1, 1, 0}}, 3},
               {{{2, 2, 0}, {1, 1, 0}, {1, 1, 0}}, 4},
               {{{1, 1, 0}, {1, 1, 0}, {1, 1, 0}}, 1},
               {{{1, 1, 0}}, 5}};
  for (const auto& c : cases) {
    SetUp();
    const int width = 64, height = 48;
    DrawJpegFile(
        WriteTestFile(DcPictureFile({width, height, c.components, c.interval, true, Level}))
            .c_str(),
        kPicturePage, {});
    const int h = c.components[0].h, v = c.components[0].v;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const int cb = c.components.size() > 1 ? Level(2, x / (8 * h), y / (8 * v)) : 128;
        const int cr = c.components.size() > 1 ? Level(3, x / (8 * h), y / (8 * v)) : 128;
        ASSERT_EQ(PicturePixel(width, height, x, y), ExpectedColour(Level(1, x / 8, y / 8), cb, cr))
            << "interval " << c.interval << " at " << x << ", " << y;
      }
  }
}

// Draws a fixture and returns the picture's pixels.
std::vector<uint32_t> DrawnPixels(const std::string& path, int width, int height) {
  DrawJpegFile(path.c_str(), kPicturePage, {});
  std::vector<uint32_t> pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels.push_back(PicturePixel(width, height, x, y));
  return pixels;
}

TEST_F(JpegPictures, RestartMarkersDoNotChangeThePicture) {
  // The same pattern encoded with a marker every 3 MCUs and every row.
  const auto everyRow = DrawnPixels(JPEG_FIXTURES "/restart-every-row.jpg", 64, 48);
  SetUp();
  const auto everyThree = DrawnPixels(JPEG_FIXTURES "/restart-every-3-mcus.jpg", 64, 48);
  EXPECT_EQ(everyRow, everyThree);
}

TEST_F(JpegPictures, OneComponentScanUsesOneBlockMcusWhateverItsFactors) {
  // A greyscale picture whose component says 2x2: blocks come one by one in
  // rows of 8x8 pixels.
  const int width = 40, height = 24;
  DrawJpegFile(WriteTestFile(DcPictureFile({width, height, {{2, 2, 0}}, 0, false, Level})).c_str(),
               kPicturePage, {});
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int level = Level(1, x / 8, y / 8);
      ASSERT_EQ(PicturePixel(width, height, x, y), Rgb(level, level, level)) << x << ", " << y;
    }
  SetUp();
  // The same pattern through the encoder, with 1x1 and 2x2 factors.
  const auto plainFactors = DrawnPixels(JPEG_FIXTURES "/grey.jpg", 48, 32);
  SetUp();
  EXPECT_EQ(DrawnPixels(JPEG_FIXTURES "/grey-2x2-factors.jpg", 48, 32), plainFactors);
}

TEST_F(JpegPictures, TruncatedDataEndsThePictureAfterTheMcuUnderWay) {
  // 4:4:4, 8 MCUs a row. The data is cut in the middle of MCU 5 (the sixth):
  // MCUs 0-4 are drawn right, MCU 5 from what was left and zero bits, and
  // nothing after it.
  const int width = 64, height = 16;
  const DcPicture picture{width, height, {{1, 1, 0}, {1, 1, 0}, {1, 1, 0}}, 0, true, Level};
  Bytes full = DcPictureFile(picture);
  // Cut where the data of MCU 5 has begun: its first block's bits.
  DcPicture first5 = picture;
  first5.width = 40;
  first5.height = 8;
  const size_t headers = full.size() - DcPictureData(picture).size() - 2;
  const size_t cut = headers + DcPictureData(first5).size() + 1;
  full.resize(cut);
  DrawJpegFile(WriteTestFile(full).c_str(), kPicturePage, {});
  for (int x = 0; x < 40; ++x)
    ASSERT_EQ(PicturePixel(width, height, x, 0),
              ExpectedColour(Level(1, x / 8, 0), Level(2, x / 8, 0), Level(3, x / 8, 0)))
        << x;
  EXPECT_EQ(TraceOf("PlotPixel").size(), 6u * 64);
}

TEST_F(JpegPictures, HugeHeaderOnATinyFileEndsWithTheData) {
  // 65535 x 65535 pixels claimed, a dozen bytes of data.
  const Bytes file = Cat({StartOfImage(), Segment(0xDB, QuantTable(0, FlatQuant(1))),
                          FrameHeader(65535, 65535, {{2, 2, 0}, {1, 1, 0}, {1, 1, 0}}),
                          Segment(0xC4, Cat({HuffmanTable(0x00, kDcCounts, DcSymbols()),
                                             HuffmanTable(0x10, kEndOfBlockCounts, {0x00})})),
                          ScanHeader({{0, 0}, {0, 0}, {0, 0}}), Bytes(12, 0x12)});
  DrawJpegFile(WriteTestFile(file).c_str(), kPicturePage, {});
  // 96 bits of data make at most 96 / 3 blocks: a few 16x16 MCUs.
  EXPECT_LE(TraceOf("PlotPixel").size(), 6u * 256);
}

TEST_F(JpegPictures, ScanWithoutComponentsDrawsNothing) {
  DrawJpegFile(WriteTestFile(Cat({StartOfImage(), FrameHeader(640, 480, {{1, 1, 0}}),
                                  Segment(0xDA, {0, 0, 63, 0}), Bytes(100, 0)}))
                   .c_str(),
               kPicturePage, {});
  EXPECT_TRUE(TraceOf("PlotPixel").empty());
}

TEST_F(JpegPictures, FourFrameComponentsWithoutAScanHeaderDrawNothing) {
  // The image ends before any scan header, and data follows: a frame of four
  // components is CMYK, drawn from its scans, and without a scan header there
  // are none, whatever bytes come after the end of the image.
  const Bytes file = Cat({StartOfImage(), Segment(0xDB, QuantTable(0, FlatQuant(1))),
                          FrameHeader(8, 8, {{1, 1, 0}, {1, 1, 0}, {1, 1, 0}, {1, 1, 0}}),
                          Segment(0xC4, Cat({HuffmanTable(0x00, kDcCounts, DcSymbols()),
                                             HuffmanTable(0x10, kEndOfBlockCounts, {0x00})})),
                          EndOfImage(), Bytes(64, 0x12)});
  DrawJpegFile(WriteTestFile(file).c_str(), kPicturePage, {});
  EXPECT_TRUE(TraceOf("PlotPixel").empty());
  EXPECT_TRUE(TraceOf("DrawText").empty());
}

TEST_F(JpegPictures, ProgressiveFileIsDrawnOnceWhenItsScansAreDone) {
  // Every scan goes into the coefficient store first; then every pixel is
  // plotted once (how close the picture is, the sample tests measure).
  DrawJpegFile(JPEG_FIXTURES "/progressive.jpg", kPicturePage, {});
  EXPECT_EQ(TraceOf("PlotPixel").size(), 48u * 32);
  EXPECT_TRUE(TraceOf("DrawText").empty());
}

TEST_F(JpegPictures, KindsThatAreNotDecodedAreAOneLineMessage) {
  // A baseline fixture whose frame marker or sample precision is rewritten:
  // the message in place of the picture, never the data read as baseline.
  const struct {
    uint8_t frameMarker;
    uint8_t precision;
    const char* message;
  } cases[] = {
      {0xC3, 8, "Lossless JPEG files are not shown"},
      {0xC7, 8, "Lossless JPEG files are not shown"},
      {0xC5, 8, "Hierarchical JPEG files are not shown"},
      {0xC6, 8, "Hierarchical JPEG files are not shown"},
      {0xC1, 12, "12-bit JPEG files are not shown"},
      {0xC2, 12, "12-bit JPEG files are not shown"},
      {0xC0, 12, "12-bit JPEG files are not shown"},
  };
  const Bytes original = ReadWholeFile(JPEG_FIXTURES "/colour-420.jpg");
  const size_t frame = FrameHeaderOffset(original);
  ASSERT_NE(frame, 0u);
  for (const auto& c : cases) {
    SetUp();
    Bytes file = original;
    file[frame + 1] = c.frameMarker;
    file[frame + 4] = c.precision;
    DrawJpegFile(WriteTestFile(file).c_str(), kPicturePage, {});
    const std::vector<std::string> texts = TraceOf("DrawText");
    ASSERT_EQ(texts.size(), 1u) << c.message;
    EXPECT_NE(texts[0].find(c.message), std::string::npos) << texts[0];
    EXPECT_TRUE(TraceOf("PlotPixel").empty()) << c.message;
  }
}

// --- Fast paths against plain ones, whole pictures ---------------------------------------

TEST_F(JpegPictures, FastAndPlainPathsMakeTheSameWindowCalls) {
  for (const char* name :
       {"colour-444.jpg", "colour-422.jpg", "colour-420.jpg", "grey.jpg", "grey-2x2-factors.jpg",
        "colour-420-20-wide.jpg", "restart-every-3-mcus.jpg", "restart-every-row.jpg",
        "progressive.jpg"}) {
    const std::string path = std::string(JPEG_FIXTURES "/") + name;
    ExpectSameWindowCalls(path, name);
  }
}

TEST_F(JpegPictures, FastAndPlainPathsAgreeOnEveryMcuShape) {
  // Cb and Cr of one shape and of two, with partial MCUs at the right and
  // bottom.
  const ShapeCase cases[] = {
      {"4:4:4", {{1, 1, 0}, {1, 1, 0}, {1, 1, 0}}},
      {"4:2:2", {{2, 1, 0}, {1, 1, 0}, {1, 1, 0}}},
      {"4:2:0", {{2, 2, 0}, {1, 1, 0}, {1, 1, 0}}},
      {"Cb 2x1, Cr 1x1", {{2, 2, 0}, {2, 1, 0}, {1, 1, 0}}},
      {"Cb 1x1, Cr 1x2", {{2, 2, 0}, {1, 1, 0}, {1, 2, 0}}},
      {"chroma 2x2", {{2, 2, 0}, {2, 2, 0}, {2, 2, 0}}},
      {"4:4:0", {{1, 2, 0}, {1, 1, 0}, {1, 1, 0}}},
      {"chroma taller than luma", {{1, 1, 0}, {1, 2, 0}, {1, 2, 0}}},
      {"two components", {{2, 1, 0}, {1, 1, 0}}},
      {"greyscale", {{1, 1, 0}}},
  };
  // Levels across the whole range as well, so that colours clamp at both ends.
  auto anyLevel = [](int k, int column, int row) {
    return (k * 97 + column * 61 + row * 89) % 256;
  };
  for (const ShapeCase& c : cases)
    for (int (*level)(int, int, int) : {&Level, +anyLevel}) {
      const std::string path = WriteTestFile(DcPictureFile({37, 21, c.components, 0, true, level}));
      ExpectSameWindowCalls(path, c.name);
    }
}

}  // namespace
