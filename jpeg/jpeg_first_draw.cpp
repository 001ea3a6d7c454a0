// The first-scan path's drawing: the plans of what each MCU reads and plots,
// the conversion of its samples to RGB and the plotting of its pixels at
// their fitted window positions.
#include "jpeg/jpeg_first_draw.h"

#include <immintrin.h>

#include <algorithm>
#include <bit>

#include "jpeg/jpeg_colour.h"
#include "jpeg/jpeg_exif.h"
#include "jpeg/jpeg_reconstruct.h"
#include "window/graph_window.h"

// --- Plans --------------------------------------------------------------------------

namespace {

// Whether each pixel's colour depends only on samples that no other pixel's
// conversion changes: the MCU is converted in place from the last row and
// column back (as the plain stages do, pixel by pixel), and a chroma sample
// at or above and left of its pixel is read before it is converted. Then
// only the pixels that the page keeps need converting and plotting;
// otherwise every pixel is.
bool DrawsPlottedPixelsOnly(const JpegDecoderState& state) {
  const JpegScan& scan = state.scan;
  for (int k = 2; k <= scan.componentCount && k <= 3; ++k)
    if (scan.mcuBlocksH[k] > scan.mcuBlocksH[1] || scan.mcuBlocksV[k] > scan.mcuBlocksV[1])
      return false;
  return true;
}

// The plan of MCU column `column`: the McuBuffer columns that DrawMcuFast
// reads, and those it plots.
void MakeColumnPlan(const JpegDecoderState& state, int32_t column, JpegColumnPlan& plan) {
  const JpegScan& scan = state.scan;
  const JpegPlacement& placement = state.placement;
  const int32_t mcuX = column * 8 * scan.mcuBlocksH[1];
  ColumnsRead(placement.reads, state.frame, scan, column, plan.columnsRead);
  plan.plottedColumnCount = 0;
  const int columnBytes = sizeof state.mcu.McuBuffer[0];
  for (unsigned left = plan.columnsRead[1]; left != 0;
       left &= ~(1u << (std::bit_width(left) - 1))) {
    const int x = std::bit_width(left) - 1;
    const int j = plan.plottedColumnCount++;
    plan.plottedColumns[j] = static_cast<uint8_t>(x);
    plan.plottedXs[j] = placement.columnPositions[mcuX + x];
    plan.sampleColumnBytes[0][j] = static_cast<int16_t>(columnBytes * x);
    plan.sampleColumnBytes[1][j] =
        static_cast<int16_t>(columnBytes * state.fast.chromaColumn[0][x]);
    plan.sampleColumnBytes[2][j] =
        static_cast<int16_t>(columnBytes * state.fast.chromaColumn[1][x]);
  }
}

}  // namespace

void PrepareFastDrawing(JpegDecoderState& state) {
  const JpegFrame& frame = state.frame;
  const JpegScan& scan = state.scan;
  JpegPlacement& placement = state.placement;
  JpegFastTables& fast = state.fast;
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < 16; ++i) {
      fast.chromaColumn[c][i] =
          static_cast<uint8_t>(i * scan.mcuBlocksH[2 + c] / scan.mcuBlocksH[1]);
      fast.chromaRow[c][i] = static_cast<uint8_t>(i * scan.mcuBlocksV[2 + c] / scan.mcuBlocksV[1]);
    }
  PlacePictureLines(frame, placement);
  placement.reads.plottedPixelsOnly = DrawsPlottedPixelsOnly(state);
  for (int c = 0; c < 2; ++c)
    for (int half = 0; half < 2; ++half)
      for (unsigned columns = 0; columns < 256; ++columns) {
        uint16_t read = 0;
        for (int x = 0; x < 8; ++x)
          if (columns & (1u << x))
            read |= static_cast<uint16_t>(1 << fast.chromaColumn[c][8 * half + x]);
        placement.reads.chromaColumnsRead[c][half][columns] = read;
      }
  PlanCoveredLines(frame, 8 * scan.mcuBlocksH[1], 8 * scan.mcuBlocksV[1], placement);
  // What the drawing reads and plots of each MCU column is the same in
  // every MCU row: planned once here where the table holds them.
  placement.column = &kEveryColumnRead;
  const int32_t mcuWidth = 8 * scan.mcuBlocksH[1];
  const int32_t columns = std::max<int32_t>(1, (frame.frameWidth + mcuWidth - 1) / mcuWidth);
  placement.columnsPlanned = placement.reads.plottedPixelsOnly && columns <= kPlannedMcuColumns;
  if (placement.columnsPlanned)
    for (int32_t column = 0; column < columns; ++column)
      MakeColumnPlan(state, column, placement.columnPlans[column]);
}

void ColumnsRead(const JpegReadPlan& plan, const JpegFrame& frame, const JpegScan& scan,
                 int32_t column, uint16_t (&columnsRead)[4]) {
  const int32_t mcuX = column * 8 * scan.mcuBlocksH[1];
  const int32_t width = std::min<int32_t>(8 * scan.mcuBlocksH[1], frame.frameWidth - mcuX);
  // The flags of the MCU's columns (and of whatever follows, masked off).
  const __m128i flags =
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(plan.columnPlotted + mcuX));
  const unsigned columns =
      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi8(flags, _mm_setzero_si128()))) &
      ((1u << width) - 1);
  columnsRead[1] = static_cast<uint16_t>(columns);
  for (int c = 0; c < 2; ++c)
    columnsRead[2 + c] = static_cast<uint16_t>(plan.chromaColumnsRead[c][0][columns & 0xFF] |
                                               plan.chromaColumnsRead[c][1][columns >> 8]);
}

void RowsRead(const JpegReadPlan& plan, const JpegFrame& frame, const JpegScan& scan,
              const JpegFastTables& fast, int32_t mcuY, uint16_t (&rowsRead)[4]) {
  if (!plan.plottedPixelsOnly) {
    for (uint16_t& rows : rowsRead) rows = 0xFFFF;
    return;
  }
  for (uint16_t& rows : rowsRead) rows = 0;
  const int32_t height = std::min<int32_t>(8 * scan.mcuBlocksV[1], frame.frameHeight - mcuY);
  for (int y = 0; y < height; ++y) {
    if (!plan.rowPlotted[mcuY + y]) continue;
    rowsRead[1] |= static_cast<uint16_t>(1 << y);
    rowsRead[2] |= static_cast<uint16_t>(1 << fast.chromaRow[0][y]);
    rowsRead[3] |= static_cast<uint16_t>(1 << fast.chromaRow[1][y]);
  }
}

void PlanRowsRead(JpegDecoderState& state, int32_t mcuY) {
  const JpegFastTables& fast = state.fast;
  JpegPlacement& placement = state.placement;
  RowsRead(placement.reads, state.frame, state.scan, fast, mcuY, placement.rowsRead);
  if (!placement.reads.plottedPixelsOnly) return;
  placement.plottedRowCount = 0;
  for (unsigned left = placement.rowsRead[1]; left != 0;
       left &= ~(1u << (std::bit_width(left) - 1))) {
    const int y = std::bit_width(left) - 1;
    const int i = placement.plottedRowCount++;
    placement.plottedRows[i] = static_cast<uint8_t>(y);
    placement.plottedYs[i] = placement.rowPositions[mcuY + y];
    placement.sampleRowBytes[0][i] = static_cast<int16_t>(3 * y);
    placement.sampleRowBytes[1][i] = static_cast<int16_t>(3 * fast.chromaRow[0][y] + 1);
    placement.sampleRowBytes[2][i] = static_cast<int16_t>(3 * fast.chromaRow[1][y] + 2);
  }
  // The vector colours read every row of an MCU; what they make of the rows
  // that are not plotted does not matter.
}

void PlanColumnsRead(JpegDecoderState& state, int32_t column) {
  JpegPlacement& placement = state.placement;
  if (!placement.reads.plottedPixelsOnly) return;
  if (!placement.columnsPlanned) {
    MakeColumnPlan(state, column, placement.columnPlans[0]);
    column = 0;
  }
  placement.column = &placement.columnPlans[column];
}

// --- Colour -------------------------------------------------------------------------

// Done once per chroma sample instead of once per pixel. The samples are
// first copied out of their triples, so that the compiler vectorises the
// arithmetic; with AVX2 eight samples at a time.
namespace {

// Compiled twice, for processors with AVX2 and for the others.
__attribute__((always_inline)) inline void ComputeOffsets(const McuSamples& mcuSamples, int columns,
                                                          JpegFastTables& fast) {
  const uint8_t* samples = &mcuSamples[0][0][0];
  const int count = 16 * columns;
  int32_t cb[256];
  int32_t cr[256];
  for (int i = 0; i < count; ++i) {
    cb[i] = samples[3 * i + 1] - 128;
    cr[i] = samples[3 * i + 2] - 128;
  }
  for (int i = 0; i < count; ++i) {
    fast.chromaOffsets[0][i] = static_cast<int16_t>(DivideBy100(140 * cr[i]));
    fast.chromaOffsets[1][i] = static_cast<int16_t>(DivideBy100(34 * cb[i] + 71 * cr[i]));
    fast.chromaOffsets[2][i] = static_cast<int16_t>(DivideBy100(177 * cb[i]));
  }
}

__attribute__((target("avx2"))) void ComputeOffsetsAvx2(const McuSamples& mcuSamples, int columns,
                                                        JpegFastTables& fast) {
  ComputeOffsets(mcuSamples, columns, fast);
}

void ComputeOffsetsDefault(const McuSamples& mcuSamples, int columns, JpegFastTables& fast) {
  ComputeOffsets(mcuSamples, columns, fast);
}

}  // namespace

void ComputeChromaOffsets(const McuSamples& samples, int columns, JpegFastTables& fast) {
  if (HaveAvx2())
    ComputeOffsetsAvx2(samples, columns, fast);
  else
    ComputeOffsetsDefault(samples, columns, fast);
}

namespace {

// The chroma of each row of an MCU column, for the two row patterns of
// photos: a chroma row per luma row, or one per two.
enum class ChromaRows { kSame, kHalved, kOther };

ChromaRows ChromaRowPattern(const JpegDecoderState& state) {
  const JpegScan& scan = state.scan;
  if (scan.mcuBlocksV[2] == scan.mcuBlocksV[1]) return ChromaRows::kSame;
  if (scan.mcuBlocksV[1] == 2 && scan.mcuBlocksV[2] == 1) return ChromaRows::kHalved;
  return ChromaRows::kOther;
}

// The 16 chroma offsets of a column, one per row.
__attribute__((target("avx2"), always_inline)) inline __m256i ColumnOffsets(const int16_t* column,
                                                                            bool halved) {
  if (!halved) return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(column));
  const __m128i rows = _mm_loadu_si128(reinterpret_cast<const __m128i*>(column));
  return _mm256_set_m128i(_mm_unpackhi_epi16(rows, rows), _mm_unpacklo_epi16(rows, rows));
}

// 16 words to 16 bytes, each clamped to 0-255.
__attribute__((target("avx2"), always_inline)) inline __m128i ClampedBytes(__m256i words) {
  return _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
}

// Sixteen pixels' red, green and blue levels as colour values of an RGB
// window, red | green << 8 | blue << 16, at out[0] to out[15].
__attribute__((target("avx2"), always_inline)) inline void StoreRgb(__m128i red, __m128i green,
                                                                    __m128i blue, uint32_t* out) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i redGreenLow = _mm_unpacklo_epi8(red, green);
  const __m128i redGreenHigh = _mm_unpackhi_epi8(red, green);
  const __m128i blueLow = _mm_unpacklo_epi8(blue, zero);
  const __m128i blueHigh = _mm_unpackhi_epi8(blue, zero);
  __m128i* to = reinterpret_cast<__m128i*>(out);
  _mm_storeu_si128(to, _mm_unpacklo_epi16(redGreenLow, blueLow));
  _mm_storeu_si128(to + 1, _mm_unpackhi_epi16(redGreenLow, blueLow));
  _mm_storeu_si128(to + 2, _mm_unpacklo_epi16(redGreenHigh, blueHigh));
  _mm_storeu_si128(to + 3, _mm_unpackhi_epi16(redGreenHigh, blueHigh));
}

// The clamped red, green and blue of every pixel of the first `width` MCU
// columns, as rgb[16x + y] (red | green << 8 | blue << 16): what DrawMcuFast's
// loop works out per pixel, 16 rows of a column at once. A column's luma is
// byte 0 of 16 triples, picked out of its 48 bytes by three shuffles.
__attribute__((target("avx2"))) void ComputeMcuColours(JpegDecoderState& state, int width,
                                                       bool halved, uint32_t* rgb) {
  const JpegFastTables& fast = state.fast;
  const __m128i lumaOfFirst =
      _mm_setr_epi8(0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i lumaOfSecond =
      _mm_setr_epi8(-1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14, -1, -1, -1, -1, -1);
  const __m128i lumaOfThird =
      _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1, 4, 7, 10, 13);
  for (int x = 0; x < width; ++x) {
    const uint8_t* triples = state.mcu.McuBuffer[x][0];
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(triples));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(triples + 16));
    const __m128i third = _mm_loadu_si128(reinterpret_cast<const __m128i*>(triples + 32));
    const __m128i lumaBytes = _mm_or_si128(
        _mm_or_si128(_mm_shuffle_epi8(first, lumaOfFirst), _mm_shuffle_epi8(second, lumaOfSecond)),
        _mm_shuffle_epi8(third, lumaOfThird));
    const __m256i luma = _mm256_cvtepu8_epi16(lumaBytes);
    const int c = 16 * fast.chromaColumn[0][x];
    const __m256i red = ColumnOffsets(fast.chromaOffsets[0] + c, halved);
    const __m256i green = ColumnOffsets(fast.chromaOffsets[1] + c, halved);
    const __m256i blue = ColumnOffsets(fast.chromaOffsets[2] + c, halved);
    StoreRgb(ClampedBytes(_mm256_add_epi16(luma, red)), ClampedBytes(_mm256_sub_epi16(luma, green)),
             ClampedBytes(_mm256_add_epi16(luma, blue)), rgb + 16 * x);
  }
}

// value / 100 truncated toward zero, as DivideBy100, for 16 values with
// |value| < 32768: the high half of |value| * 5243, shifted by three more.
__attribute__((target("avx2"), always_inline)) inline __m256i DividedBy100(__m256i value) {
  const __m256i quotient =
      _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_abs_epi16(value), _mm256_set1_epi16(5243)), 3);
  return _mm256_sign_epi16(quotient, value);
}

}  // namespace

// Every sum stays within 16 bits.
__attribute__((target("avx2"))) void ConvertYCbCrAvx2(int count, const int16_t* luma,
                                                      const int16_t* cb, const int16_t* cr,
                                                      uint32_t* rgb) {
  const __m256i half = _mm256_set1_epi16(128);
  for (int i = 0; i < count; i += 16) {
    const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(luma + i));
    const __m256i b =
        _mm256_sub_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(cb + i)), half);
    const __m256i r =
        _mm256_sub_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(cr + i)), half);
    const __m256i redOffset = DividedBy100(_mm256_mullo_epi16(r, _mm256_set1_epi16(140)));
    const __m256i greenOffset =
        DividedBy100(_mm256_add_epi16(_mm256_mullo_epi16(b, _mm256_set1_epi16(34)),
                                      _mm256_mullo_epi16(r, _mm256_set1_epi16(71))));
    const __m256i blueOffset = DividedBy100(_mm256_mullo_epi16(b, _mm256_set1_epi16(177)));
    StoreRgb(ClampedBytes(_mm256_add_epi16(y, redOffset)),
             ClampedBytes(_mm256_sub_epi16(y, greenOffset)),
             ClampedBytes(_mm256_add_epi16(y, blueOffset)), rgb + i);
  }
}

namespace {

// An MCU with at least this many pixels to plot has its colours worked out
// all at once with vector instructions, fewer one by one.
constexpr int kManyPlottedPixels = 64;

// The same page after each MCU as the plain drawing, pixel by pixel with
// PlotPixel, with the placement and the chroma positions looked up in tables
// made when the scan starts, and window calls only for the pixels the page
// keeps (all of them when the calls are traced).
void DrawMcuFast(JpegDecoderState& state, int32_t mcuX, int32_t mcuY) {
  const JpegFrame& frame = state.frame;
  const JpegScan& scan = state.scan;
  const JpegPlacement& placement = state.placement;
  const JpegFastTables& fast = state.fast;
  const int32_t width = std::min<int32_t>(8 * scan.mcuBlocksH[1], frame.frameWidth - mcuX);
  const int32_t height = std::min<int32_t>(8 * scan.mcuBlocksV[1], frame.frameHeight - mcuY);
  const int16_t* columns = placement.columnPositions + mcuX;
  const int16_t* rows = placement.rowPositions + mcuY;
  const bool colour = scan.componentCount > 1;
  // A picture turned a quarter: its columns land on window rows, and its rows
  // on window columns.
  const bool swapped = SwapsAxes(placement.orientation);
  if (!placement.reads.plottedPixelsOnly) {
    for (int y = height - 1; y >= 0; --y) {
      const int cbRow = fast.chromaRow[0][y];
      const int crRow = fast.chromaRow[1][y];
      for (int x = width - 1; x >= 0; --x) {
        uint8_t* sample = state.mcu.McuBuffer[x][y];
        if (colour) {
          const RgbSample rgb =
              YCbCrToRgb(sample[0], state.mcu.McuBuffer[fast.chromaColumn[0][x]][cbRow][1],
                         state.mcu.McuBuffer[fast.chromaColumn[1][x]][crRow][2]);
          sample[0] = rgb.red;
          sample[1] = rgb.green;
          sample[2] = rgb.blue;
        }
        const uint32_t pixel = MakeRgbColor(sample[0], sample[1], sample[2]);
        if (swapped)
          PlotPixel(rows[y], columns[x], pixel);
        else
          PlotPixel(columns[x], rows[y], pixel);
      }
    }
    return;
  }
  // The rows and columns to plot, from the last back: those of the picture
  // that the luma reads (PlanRowsRead, PlanColumnsRead). Their colours go to
  // the window in one operation, rows outer as in the loops above.
  const JpegColumnPlan& plan = *placement.column;
  const uint8_t* plottedRows = placement.plottedRows;
  const uint8_t* plottedColumns = plan.plottedColumns;
  const int rowCount = placement.plottedRowCount;
  const int columnCount = plan.plottedColumnCount;
  // Room for the last group of 16 that ConvertYCbCrAvx2 writes.
  alignas(32) uint32_t rgb[256 + 15];
  int n = 0;
  const bool oneChromaShape =
      scan.mcuBlocksH[2] == scan.mcuBlocksH[3] && scan.mcuBlocksV[2] == scan.mcuBlocksV[3];
  const ChromaRows pattern = ChromaRowPattern(state);
  if (colour && oneChromaShape && HaveAvx2() && pattern != ChromaRows::kOther &&
      rowCount * columnCount >= kManyPlottedPixels) {
    // Many pixels: the colours of every pixel first, so that the loop only
    // picks them out: about 25% more pixels per second on photos that fit the
    // window.
    ComputeOffsetsAvx2(state.mcu.McuBuffer, 8 * scan.mcuBlocksH[2], state.fast);
    alignas(32) uint32_t colours[256];
    ComputeMcuColours(state, width, pattern == ChromaRows::kHalved, colours);
    for (int i = 0; i < rowCount; ++i)
      for (int j = 0; j < columnCount; ++j)
        rgb[n++] = colours[16 * plottedColumns[j] + plottedRows[i]];
  } else if (colour && HaveAvx2()) {
    // A few: their levels are picked out one by one and converted together,
    // from where PlanRowsRead and PlanColumnsRead found them in McuBuffer.
    const uint8_t* samples = &state.mcu.McuBuffer[0][0][0];
    int16_t luma[256 + 15], cb[256 + 15], cr[256 + 15];
    for (int i = 0; i < rowCount; ++i) {
      const uint8_t* lumaRow = samples + placement.sampleRowBytes[0][i];
      const uint8_t* cbRow = samples + placement.sampleRowBytes[1][i];
      const uint8_t* crRow = samples + placement.sampleRowBytes[2][i];
      // Unrolled whole, the loop would keep all 48 column offsets in registers
      // and on the stack for every MCU, whatever its number of columns.
#pragma GCC unroll 2
      for (int j = 0; j < columnCount; ++j, ++n) {
        luma[n] = lumaRow[plan.sampleColumnBytes[0][j]];
        cb[n] = cbRow[plan.sampleColumnBytes[1][j]];
        cr[n] = crRow[plan.sampleColumnBytes[2][j]];
      }
    }
    ConvertYCbCrAvx2(n, luma, cb, cr, rgb);
  } else if (!colour) {
    // Grey: the luma fills all three bytes of its samples.
    const uint8_t* samples = &state.mcu.McuBuffer[0][0][0];
    for (int i = 0; i < rowCount; ++i) {
      const uint8_t* lumaRow = samples + placement.sampleRowBytes[0][i];
#pragma GCC unroll 2
      for (int j = 0; j < columnCount; ++j)
        rgb[n++] = lumaRow[plan.sampleColumnBytes[0][j]] * 0x010101u;
    }
  } else {
    for (int i = 0; i < rowCount; ++i) {
      const int y = plottedRows[i];
      const int cbRow = fast.chromaRow[0][y];
      const int crRow = fast.chromaRow[1][y];
      for (int j = 0; j < columnCount; ++j) {
        const int x = plottedColumns[j];
        const uint8_t* sample = state.mcu.McuBuffer[x][y];
        RgbSample levels{sample[0], sample[1], sample[2]};
        if (colour)
          levels = YCbCrToRgb(sample[0], state.mcu.McuBuffer[fast.chromaColumn[0][x]][cbRow][1],
                              state.mcu.McuBuffer[fast.chromaColumn[1][x]][crRow][2]);
        rgb[n++] = levels.red | levels.green << 8 | levels.blue << 16;
      }
    }
  }
  if (!swapped) {
    PlotRgbGrid(rowCount, placement.plottedYs, columnCount, plan.plottedXs, rgb);
    return;
  }
  // The grid turned: the picture's columns are its rows. No two of its
  // pixels land on one window pixel, so the order leaves the same page.
  alignas(32) uint32_t turned[256];
  for (int i = 0; i < rowCount; ++i)
    for (int j = 0; j < columnCount; ++j) turned[j * rowCount + i] = rgb[i * columnCount + j];
  PlotRgbGrid(columnCount, plan.plottedXs, rowCount, placement.plottedYs, turned);
}

}  // namespace

// --- Drawing ------------------------------------------------------------------------

void DrawMcu(JpegDecoderState& state, int32_t mcuX, int32_t mcuY) {
  if (state.plain)
    state.plain->drawMcu(state, mcuX, mcuY);
  else
    DrawMcuFast(state, mcuX, mcuY);
}
