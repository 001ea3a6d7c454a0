// Block reconstruction, colour conversion and drawing, and the scan loop that
// runs them MCU by MCU.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "common/rounding.h"
#include "jpeg/jpeg_internal.h"
#include "window/graph_window.h"

// --- Tables ---------------------------------------------------------------------------

// 128 times the inverse-DCT weight of coefficient n at row a, column b, to the
// nearest integer: about five bits of precision, which is what keeps decoded
// pictures a little off an exact decoder's.
void BuildBasisTable(JpegDecoderState& state) {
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
        state.BasisTable[a][b][n] = static_cast<int32_t>(RoundHalfEven(t / 4));
      }
}

// Walks the anti-diagonals: even ones from bottom-left to top-right, odd ones
// back.
void BuildZigzagPosition(JpegDecoderState& state) {
  int counter = 0;
  for (int s = 0; s <= 14; s += 2) {
    for (int i = 7; i >= 0; --i)
      if (s - i >= 0 && s - i <= 7) state.ZigzagPosition[8 * i + (s - i)] = counter++;
    for (int i = 0; i <= 7; ++i)
      if (s + 1 - i >= 0 && s + 1 - i <= 7) state.ZigzagPosition[8 * i + (s + 1 - i)] = counter++;
  }
}

// --- Reconstruction ---------------------------------------------------------------------

namespace {

// The sum is signed 32-bit; unsigned arithmetic gives the same bits and wraps
// instead of overflowing on damaged data.
void StoreSample(JpegDecoderState& state, int k, int x, int y, uint32_t sum) {
  const int32_t value = std::clamp(static_cast<int32_t>(sum) / 128 + 128, 0, 255);
  uint8_t* sample = state.McuBuffer[x][y];
  sample[2] = static_cast<uint8_t>(value);
  if (k == 1) sample[0] = sample[1] = static_cast<uint8_t>(value);
  if (k == 2) sample[1] = static_cast<uint8_t>(value);
}

}  // namespace

void ReconstructBlock(JpegDecoderState& state, int k, int hb, int vb) {
  const uint16_t* q = state.quantTables[state.components[k].quantTable];
  for (int a = 0; a < 8; ++a)
    for (int b = 0; b < 8; ++b) {
      uint32_t sum = 0;
      for (int n = 0; n < 64; ++n) {
        const int z = state.ZigzagPosition[n];
        sum += q[z] * static_cast<uint32_t>(state.blockCoefficients[z]) *
               static_cast<uint32_t>(state.BasisTable[a][b][n]);
      }
      StoreSample(state, k, b + 8 * (hb - 1), a + 8 * (vb - 1), sum);
    }
}

// Most coefficients of a photo are zero; adding only the others, each over the
// whole block at once, takes a tenth of the multiplications. The loop over
// the block is vectorised; with AVX2, where the processor has it, eight 32-bit
// lanes at a time.
__attribute__((target_clones("avx2", "default"))) void ReconstructBlockFast(JpegDecoderState& state,
                                                                            int k, int hb, int vb) {
  const uint16_t* q = state.quantTables[state.components[k].quantTable];
  uint32_t sums[64] = {};
  for (int n = 0; n < 64; ++n) {
    const int z = state.ZigzagPosition[n];
    const uint32_t weight = q[z] * static_cast<uint32_t>(state.blockCoefficients[z]);
    if (weight == 0) continue;
    const int32_t* basis = state.basisByCoefficient[n];
    for (int p = 0; p < 64; ++p) sums[p] += weight * static_cast<uint32_t>(basis[p]);
  }
  for (int a = 0; a < 8; ++a)
    for (int b = 0; b < 8; ++b)
      StoreSample(state, k, b + 8 * (hb - 1), a + 8 * (vb - 1), sums[8 * a + b]);
}

// --- Drawing ------------------------------------------------------------------------------

namespace {

// The same pixels and calls as DrawMcu's plain form, with the placement and
// the chroma positions looked up in tables made when the scan starts.
void DrawMcuFast(JpegDecoderState& state, int32_t mcuX, int32_t mcuY) {
  const int32_t width = std::min<int32_t>(8 * state.mcuBlocksH[1], state.frameWidth - mcuX);
  const int32_t height = std::min<int32_t>(8 * state.mcuBlocksV[1], state.frameHeight - mcuY);
  const int16_t* columns = state.columnPositions + mcuX;
  const int16_t* rows = state.rowPositions + mcuY;
  const bool colour = state.componentCount > 1;
  for (int y = height - 1; y >= 0; --y) {
    const int cbRow = state.chromaRow[0][y];
    const int crRow = state.chromaRow[1][y];
    for (int x = width - 1; x >= 0; --x) {
      uint8_t* sample = state.McuBuffer[x][y];
      if (colour) {
        const RgbSample rgb =
            YCbCrToRgb(sample[0], state.McuBuffer[state.chromaColumn[0][x]][cbRow][1],
                       state.McuBuffer[state.chromaColumn[1][x]][crRow][2]);
        sample[0] = rgb.red;
        sample[1] = rgb.green;
        sample[2] = rgb.blue;
      }
      PlotPixel(columns[x], rows[y], MakeRgbColor(sample[0], sample[1], sample[2]));
    }
  }
}

}  // namespace

void DrawMcu(JpegDecoderState& state, int32_t mcuX, int32_t mcuY) {
  if (!state.plainPaths) {
    DrawMcuFast(state, mcuX, mcuY);
    return;
  }
  const int h1 = state.mcuBlocksH[1];
  const int v1 = state.mcuBlocksV[1];
  const int h2 = state.mcuBlocksH[2];
  const int v2 = state.mcuBlocksV[2];
  const int h3 = state.mcuBlocksH[3];
  const int v3 = state.mcuBlocksV[3];
  // From the highest row and column down, so that every chroma sample is read
  // before its own pixel is converted in place.
  for (int y = 8 * v1 - 1; y >= 0; --y)
    for (int x = 8 * h1 - 1; x >= 0; --x) {
      if (mcuX + x >= state.frameWidth || mcuY + y >= state.frameHeight) continue;
      uint8_t* sample = state.McuBuffer[x][y];
      if (state.componentCount > 1) {
        const uint8_t cb = state.McuBuffer[x * h2 / h1][y * v2 / v1][1];
        const uint8_t cr = state.McuBuffer[x * h3 / h1][y * v3 / v1][2];
        const RgbSample rgb = YCbCrToRgb(sample[0], cb, cr);
        sample[0] = rgb.red;
        sample[1] = rgb.green;
        sample[2] = rgb.blue;
      }
      const uint32_t colour = MakeRgbColor(sample[0], sample[1], sample[2]);
      PlotPixel(PlaceColumn(state, mcuX + x), PlaceRow(state, mcuY + y), colour);
    }
}

// --- Scan loop --------------------------------------------------------------------------

namespace {

// A scan of one component is not interleaved: its MCU is one block, whatever
// the component's sampling factors.
void SetMcuShape(JpegDecoderState& state) {
  for (int k = 1; k <= 3; ++k) {
    const bool single = state.componentCount == 1;
    state.mcuBlocksH[k] = single ? 1 : state.components[k].h;
    state.mcuBlocksV[k] = single ? 1 : state.components[k].v;
  }
}

void PrepareFastPaths(JpegDecoderState& state) {
  BuildHuffmanLookups(state);
  for (int n = 0; n < 64; ++n)
    for (int a = 0; a < 8; ++a)
      for (int b = 0; b < 8; ++b)
        state.basisByCoefficient[n][8 * a + b] = state.BasisTable[a][b][n];
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < 16; ++i) {
      state.chromaColumn[c][i] =
          static_cast<uint8_t>(i * state.mcuBlocksH[2 + c] / state.mcuBlocksH[1]);
      state.chromaRow[c][i] =
          static_cast<uint8_t>(i * state.mcuBlocksV[2 + c] / state.mcuBlocksV[1]);
    }
  // Two long double products per pixel cost more than the rest of its
  // drawing; per column and per row they are done once.
  for (int32_t x = 0; x < state.frameWidth; ++x) state.columnPositions[x] = PlaceColumn(state, x);
  for (int32_t y = 0; y < state.frameHeight; ++y) state.rowPositions[y] = PlaceRow(state, y);
}

void DecodeMcu(JpegDecoderState& state) {
  for (int k = 1; k <= state.componentCount; ++k)
    for (int vb = 1; vb <= state.mcuBlocksV[k]; ++vb)
      for (int hb = 1; hb <= state.mcuBlocksH[k]; ++hb) {
        DecodeBlock(state, k);
        if (state.plainPaths)
          ReconstructBlock(state, k, hb, vb);
        else
          ReconstructBlockFast(state, k, hb, vb);
      }
}

}  // namespace

void DecodeScan(JpegDecoderState& state) {
  SetMcuShape(state);
  if (!state.plainPaths) PrepareFastPaths(state);
  state.pastEnd = false;
  state.mcusSinceRestart = 0;
  const int32_t mcuWidth = 8 * state.mcuBlocksH[1];
  const int32_t mcuHeight = 8 * state.mcuBlocksV[1];
  // Both loops test at their end, so one MCU is decoded even for an empty
  // picture. Once the data has run out (a read found the end of the file),
  // nothing more can come of it and the scan ends after the MCU under way.
  int32_t mcuY = 0;
  for (;;) {
    int32_t mcuX = 0;
    for (;;) {
      DecodeMcu(state);
      DrawMcu(state, mcuX, mcuY);
      // The encoder pads the data to a byte boundary before each restart marker.
      if (state.restartInterval != 0 && ++state.mcusSinceRestart == state.restartInterval) {
        DropRemainingBits(state);
        state.mcusSinceRestart = 0;
      }
      mcuX += mcuWidth;
      if (mcuX >= state.frameWidth || state.pastEnd || KeyWaiting()) break;
    }
    mcuY += mcuHeight;
    if (mcuY >= state.frameHeight || state.pastEnd || KeyWaiting()) break;
  }
}
