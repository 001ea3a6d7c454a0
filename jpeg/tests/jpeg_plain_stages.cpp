// The plain stages: a symbol scan per code length, a sum over all 64
// coefficients per sample, and one PlotPixel per pixel.
#include "jpeg/tests/jpeg_plain_stages.h"

#include <algorithm>
#include <iterator>

#include "jpeg/jpeg_colour.h"
#include "jpeg/jpeg_exif.h"
#include "jpeg/jpeg_first_entropy.h"
#include "jpeg/jpeg_huffman.h"
#include "jpeg/jpeg_placement.h"
#include "jpeg/jpeg_reconstruct.h"
#include "jpeg/jpeg_stream.h"
#include "window/graph_window.h"

// --- Entropy decoding ---------------------------------------------------------------

uint16_t DecodeHuffmanSymbol(JpegStream& stream, JpegScan& scan, const HuffmanEntry* entries) {
  uint32_t code = 0;
  for (int length = 1; length <= 16; ++length) {
    code = 2 * code + ReadScanBit(stream, scan);
    for (int s = 0; s < 256; ++s)
      if (entries[s].length == length && entries[s].code == code) return static_cast<uint16_t>(s);
  }
  // No code matched: the raw bits stand for the symbol.
  return static_cast<uint16_t>(code);
}

bool DecodeBlockPlainly(JpegStream& stream, JpegScan& scan, const JpegTables& tables, int k,
                        BlockCoefficients& coefficients) {
  const uint16_t s =
      DecodeHuffmanSymbol(stream, scan, tables.huffmanTables[0][scan.dcTableOf[k] & 3]);
  std::fill(std::begin(coefficients), std::end(coefficients), 0);
  // The difference is read before the predictor, so a restart marker met
  // while reading it has already reset the predictor. The sum wraps at 32 bits
  // instead of overflowing on damaged data.
  const int32_t difference = ReceiveExtend(stream, scan, s % 16);
  scan.dcPredictor[k] = static_cast<int32_t>(static_cast<uint32_t>(scan.dcPredictor[k]) +
                                             static_cast<uint32_t>(difference));
  coefficients[0] = scan.dcPredictor[k];
  int i = 1;
  while (i < 64) {
    const uint16_t rs =
        DecodeHuffmanSymbol(stream, scan, tables.huffmanTables[1][scan.acTableOf[k] & 3]);
    if (rs == 0) break;  // end of block
    i += rs / 16;
    const int32_t value = ReceiveExtend(stream, scan, rs % 16);
    // A run past the last coefficient ends the block; its value is dropped.
    if (i > 63) break;
    coefficients[i] = value;
    ++i;
  }
  // Each coefficient written moves i past it.
  return i == 1;
}

bool DecodeBlockThroughView(JpegStream& stream, JpegScan& scan, const JpegTables& tables, int k,
                            BlockCoefficients& coefficients) {
  BlockBits view;
  const bool onlyDc = DecodeBlockInView(stream, scan, tables.huffmanLookups, k, coefficients, view);
  TakeBlockBits(stream, view);
  return onlyDc;
}

void BuildHuffmanLookups(JpegTables& tables) {
  for (int tableClass = 0; tableClass < 2; ++tableClass)
    for (int table = 0; table < 4; ++table)
      BuildHuffmanLookup(tables.huffmanTables[tableClass][table],
                         tables.huffmanLookups[tableClass][table]);
}

// --- Reconstruction -----------------------------------------------------------------

namespace {

// The sum of sample (a, b): every coefficient's weight times its basis value.
template <typename Coefficient>
uint32_t SampleSum(const JpegTables& tables, const uint16_t* quant, const Coefficient* coefficients,
                   int a, int b) {
  uint32_t sum = 0;
  for (int n = 0; n < 64; ++n) {
    const int z = tables.ZigzagPosition[n];
    sum += quant[z] * static_cast<uint32_t>(coefficients[z]) *
           static_cast<uint32_t>(tables.BasisTable[a][b][n]);
  }
  return sum;
}

}  // namespace

void ReconstructBlock(const JpegTables& tables, const uint16_t* quant,
                      const BlockCoefficients& coefficients, int k, int hb, int vb,
                      McuSamples& samples) {
  for (int a = 0; a < 8; ++a)
    for (int b = 0; b < 8; ++b) {
      const uint8_t level = SampleLevel(SampleSum(tables, quant, coefficients, a, b));
      uint8_t* sample = samples[b + 8 * (hb - 1)][a + 8 * (vb - 1)];
      sample[2] = level;
      if (k == 1) sample[0] = sample[1] = level;
      if (k == 2) sample[1] = level;
    }
}

void ReconstructStoredBlock(const JpegTables& tables, const int16_t* coefficients,
                            const uint16_t* quant, unsigned rows, unsigned columns,
                            uint8_t* samples, int stride) {
  for (int a = 0; a < 8; ++a)
    for (int b = 0; b < 8; ++b)
      if ((rows >> a) & 1 && (columns >> b) & 1)
        samples[a * stride + b] = SampleLevel(SampleSum(tables, quant, coefficients, a, b));
}

// --- Drawing ------------------------------------------------------------------------

void DrawMcuPlainly(JpegDecoderState& state, int32_t mcuX, int32_t mcuY) {
  const JpegFrame& frame = state.frame;
  const JpegScan& scan = state.scan;
  const int h1 = scan.mcuBlocksH[1];
  const int v1 = scan.mcuBlocksV[1];
  const int h2 = scan.mcuBlocksH[2];
  const int v2 = scan.mcuBlocksV[2];
  const int h3 = scan.mcuBlocksH[3];
  const int v3 = scan.mcuBlocksV[3];
  // From the highest row and column down, so that every chroma sample is read
  // before its own pixel is converted in place.
  for (int y = 8 * v1 - 1; y >= 0; --y)
    for (int x = 8 * h1 - 1; x >= 0; --x) {
      if (mcuX + x >= frame.frameWidth || mcuY + y >= frame.frameHeight) continue;
      uint8_t* sample = state.mcu.McuBuffer[x][y];
      if (scan.componentCount > 1) {
        const uint8_t cb = state.mcu.McuBuffer[x * h2 / h1][y * v2 / v1][1];
        const uint8_t cr = state.mcu.McuBuffer[x * h3 / h1][y * v3 / v1][2];
        const RgbSample rgb = YCbCrToRgb(sample[0], cb, cr);
        sample[0] = rgb.red;
        sample[1] = rgb.green;
        sample[2] = rgb.blue;
      }
      const uint32_t colour = MakeRgbColor(sample[0], sample[1], sample[2]);
      // Where the pixel is seen once the picture is turned as its tag says.
      const TurnedPoint seen = TurnPoint(state.placement.orientation, frame.frameWidth,
                                         frame.frameHeight, mcuX + x, mcuY + y);
      PlotPixel(PlaceColumn(state.placement, seen.x), PlaceRow(state.placement, seen.y), colour);
    }
}

const JpegPlainStages kJpegPlainStages = {DecodeBlockPlainly, ReconstructBlock, DrawMcuPlainly,
                                          ReconstructStoredBlock};
