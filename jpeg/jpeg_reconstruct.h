// Block reconstruction: dequantisation and the inverse DCT of one block in
// one pass, into the block's place in McuBuffer.
#pragma once

// The C library's header of what the processor has spells a boolean as C
// does, which clang's C++ does not know.
#ifdef __clang__
#define _Bool bool
#include <sys/platform/x86.h>
#undef _Bool
#else
#include <sys/platform/x86.h>
#endif

#include <algorithm>

#include "jpeg/jpeg_state.h"

// 128 times the inverse-DCT weight of every coefficient at every sample.
void BuildBasisTable(JpegTables& tables);
// The zigzag position of each natural (row-major) coefficient index.
void BuildZigzagPosition(JpegTables& tables);

// The sample level of a block's sum: 128 times the sample, less 128 times
// 128. The sum is signed 32-bit; unsigned arithmetic gives the same bits and
// wraps instead of overflowing on damaged data.
inline uint8_t SampleLevel(uint32_t sum) {
  return static_cast<uint8_t>(std::clamp(static_cast<int32_t>(sum) / 128 + 128, 0, 255));
}

// A block of scan component k (1-3) stores its samples into McuBuffer thus:
// component 1 fills all three bytes of a sample, component 2 the last two,
// component 3 the last.

// A block of the MCU under way: scan component k (1-3), its column hb and
// row vb in the MCU (from 1), and the rows and columns of its samples that
// the drawing reads (bit a: row a).
struct McuBlock {
  int k;
  int hb;
  int vb;
  unsigned rows;
  unsigned columns;
};
// The block, with the rows and columns of it that these McuBuffer rows and
// columns of each scan component (bit r: row r) select.
inline McuBlock BlockOfMcu(const uint16_t (&rowsRead)[4], const uint16_t (&columnsRead)[4], int k,
                           int hb, int vb) {
  return {k, hb, vb, (rowsRead[k] >> (8 * (vb - 1))) & 0xFFu,
          (columnsRead[k] >> (8 * (hb - 1))) & 0xFFu};
}

// The tables of the fast reconstruction, from BasisTable and ZigzagPosition.
void BuildReconstructionTables(const JpegTables& tables, JpegFastTables& fast);
// The samples of a block of scan component k at block column hb and row vb
// of the MCU (from 1): the sum over its coefficients of each one's weight
// (quantisation value times coefficient) times its basis value. Zero
// coefficients are skipped; valid
// once BuildReconstructionTables has run. Rows and columns that the block
// leaves out may be left unfinished. `onlyDc`: every coefficient but the
// first is known to be zero (as the block's decoding tells).
void ReconstructBlockFast(const JpegFastTables& fast, const uint16_t* quant,
                          const BlockCoefficients& coefficients, bool onlyDc, const McuBlock& block,
                          McuSamples& samples);

// The samples of a block of the coefficient store (16-bit coefficients in
// zigzag order, `quant` the component's quantisation table) that `rows` and
// `columns` select (bit a: row a), into samples[a * stride + b], with the
// same sums; valid once BuildReconstructionTables has run. Samples that are
// not selected may be written too.
void ReconstructStoredBlockFast(const JpegFastTables& fast, const int16_t* coefficients,
                                const uint16_t* quant, unsigned rows, unsigned columns,
                                uint8_t* samples, int stride);

// Whether the processor has AVX2 (and the system keeps its registers), which
// the fast reconstruction and drawing use where it is. Read from what the C
// library found out while the program was loaded: asking the processor
// again costs a few microseconds a question under some virtual machines,
// and the compiler's own test asks a dozen when the program starts.
inline bool HaveAvx2() {
  static const bool have = CPU_FEATURE_ACTIVE(AVX2);
  return have;
}

// Whether the reconstruction sums with AVX-512 (its 16-bit multiply-adds over
// 32 lanes, and VNNI's multiply-add into a sum): where the processor has
// them, unless a test has turned them off to try the AVX2 sums.
extern bool jpegUseAvx512;
inline bool HaveAvx512() {
  return jpegUseAvx512;
}
