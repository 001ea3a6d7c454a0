// Block reconstruction: the basis and zigzag tables and the fast tables
// made of them, the sparse sum, and the blocks of the coefficient store,
// reconstructed into a plane per component.
#include "jpeg/jpeg_reconstruct.h"

#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

#include "common/rounding.h"
#include "jpeg/jpeg_block_sums.h"

// --- Tables ---------------------------------------------------------------------------

// 128 times the inverse-DCT weight of coefficient n at row a, column b, to the
// nearest integer: about five bits of precision, which is what keeps decoded
// pictures a little off an exact decoder's. Each weight is a row's cosine
// times a column's, the first of each divided by the square root of 2; in
// double precision they round to the same integers as in extended precision
// (a test compares every one), in a tenth of the time: this is made for
// every picture.
void BuildBasisTable(JpegTables& tables) {
  const double pi = std::numbers::pi;
  // The 64 cosines the weights are made of, each worked out once, with 32
  // (128 / 4) and the square roots of 2 folded into them.
  double rowCosine[8][8];
  double columnCosine[8][8];
  for (int u = 0; u < 8; ++u)
    for (int a = 0; a < 8; ++a) {
      const double cosine = std::cos(u * (2 * a + 1) * pi / 16) / (u == 0 ? std::sqrt(2.0) : 1);
      rowCosine[u][a] = 32 * cosine;
      columnCosine[u][a] = cosine;
    }
  for (int a = 0; a < 8; ++a)
    for (int b = 0; b < 8; ++b)
      for (int n = 0; n < 64; ++n)
        tables.BasisTable[a][b][n] =
            static_cast<int32_t>(RoundHalfEven(rowCosine[n / 8][a] * columnCosine[n % 8][b]));
}

// Walks the anti-diagonals: even ones from bottom-left to top-right, odd ones
// back.
void BuildZigzagPosition(JpegTables& tables) {
  int counter = 0;
  for (int s = 0; s <= 14; s += 2) {
    for (int i = 7; i >= 0; --i)
      if (s - i >= 0 && s - i <= 7) tables.ZigzagPosition[8 * i + (s - i)] = counter++;
    for (int i = 0; i <= 7; ++i)
      if (s + 1 - i >= 0 && s + 1 - i <= 7) tables.ZigzagPosition[8 * i + (s + 1 - i)] = counter++;
  }
}

bool jpegUseAvx512 =
    CPU_FEATURE_ACTIVE(AVX512F) && CPU_FEATURE_ACTIVE(AVX512BW) && CPU_FEATURE_ACTIVE(AVX512_VNNI);

namespace {

// Pixel p of a block sits at this index of a basisByZigzag row: in each 16,
// the second and third groups of four swap places, so that the 16-bit
// unpacking of two rows gives the pixels back in order.
int InterleavedSlot(int p) {
  const int group = p / 4 % 4;
  const int swapped = group == 1 ? 2 : group == 2 ? 1 : group;
  return p / 16 * 16 + swapped * 4 + p % 4;
}

}  // namespace

void BuildReconstructionTables(const JpegTables& tables, JpegFastTables& fast) {
  for (int n = 0; n < 64; ++n)
    for (int a = 0; a < 8; ++a)
      for (int b = 0; b < 8; ++b) {
        const int32_t weight = tables.BasisTable[a][b][n];
        const int z = tables.ZigzagPosition[n] & 63;
        fast.wideBasisByZigzag[z][8 * a + b] = weight;
        fast.basisByZigzag[z][InterleavedSlot(8 * a + b)] = static_cast<int16_t>(weight);
        fast.basisByPixel[8 * a + b][InterleavedSlot(z)] = static_cast<int16_t>(weight);
      }
}

// --- Sums ----------------------------------------------------------------------------

namespace {

// Compiled twice, for processors with AVX2 and for the others.
__attribute__((always_inline)) inline void SumSparse(const JpegFastTables& fast, const uint16_t* q,
                                                     const BlockCoefficients& coefficients,
                                                     uint32_t (&sums)[64]) {
  std::memset(sums, 0, sizeof sums);
  for (int z = 0; z < 64; ++z) {
    const uint32_t weight = q[z] * static_cast<uint32_t>(coefficients[z]);
    if (weight == 0) continue;
    const int32_t* basis = fast.wideBasisByZigzag[z];
    for (int p = 0; p < 64; ++p) sums[p] += weight * static_cast<uint32_t>(basis[p]);
  }
}

__attribute__((target("avx2"))) void SumSparseAvx2(const JpegFastTables& fast, const uint16_t* q,
                                                   const BlockCoefficients& coefficients,
                                                   uint32_t (&sums)[64]) {
  SumSparse(fast, q, coefficients, sums);
}

void SumSparseDefault(const JpegFastTables& fast, const uint16_t* q,
                      const BlockCoefficients& coefficients, uint32_t (&sums)[64]) {
  SumSparse(fast, q, coefficients, sums);
}

}  // namespace

void SumSparseBlock(const JpegFastTables& fast, const uint16_t* q,
                    const BlockCoefficients& coefficients, uint32_t (&sums)[64]) {
  if (HaveAvx2())
    SumSparseAvx2(fast, q, coefficients, sums);
  else
    SumSparseDefault(fast, q, coefficients, sums);
}

// --- Stored blocks ----------------------------------------------------------------------

// The path of every scan keeps coefficients in 16 bits and reconstructs into
// a plane per component, with the same sums as the blocks of the first-scan
// path.

namespace {

__attribute__((target("avx2,popcnt"))) bool ReconstructFewSamplesAvx2(
    const JpegFastTables& fast, const BlockCoefficients& coefficients, const uint16_t* q,
    unsigned rows, unsigned columns, uint8_t* samples, int stride) {
  return SumFewPixelsAvx2(
      fast, coefficients, q, rows, columns,
      [&](unsigned a, unsigned b, uint32_t sum) { samples[a * stride + b] = SampleLevel(sum); });
}

// The levels of a block's 64 sums, eight bytes to a row.
__attribute__((target("avx2"), always_inline)) inline void StoreSampleRows(
    __m256i sum0, __m256i sum1, __m256i sum2, __m256i sum3, __m256i sum4, __m256i sum5,
    __m256i sum6, __m256i sum7, uint8_t* samples, int stride) {
  __m256i rows0123, rows4567;
  PackBlockLevels(sum0, sum1, sum2, sum3, sum4, sum5, sum6, sum7, rows0123, rows4567);
  // Columns 0-3 of a row are one 32-bit lane of the low half, columns 4-7 the
  // same lane of the high half: interleaved, each row is eight bytes in order.
  const __m256i rowOrder = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  const __m256i top = _mm256_permutevar8x32_epi32(rows0123, rowOrder);
  const __m256i bottom = _mm256_permutevar8x32_epi32(rows4567, rowOrder);
  alignas(32) uint64_t rowBytes[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(rowBytes), top);
  _mm256_store_si256(reinterpret_cast<__m256i*>(rowBytes + 4), bottom);
  for (int a = 0; a < 8; ++a) std::memcpy(samples + a * stride, &rowBytes[a], 8);
}

// Every row of the block (the selected ones right), eight bytes each.
__attribute__((target("avx2"))) bool ReconstructSamplesAvx2(const JpegFastTables& fast,
                                                            const BlockCoefficients& coefficients,
                                                            const uint16_t* q, unsigned rows,
                                                            uint8_t* samples, int stride) {
  __m256i sum0, sum1, sum2, sum3, sum4, sum5, sum6, sum7;
  if (!SumBlockAvx2(fast, coefficients, q, rows, sum0, sum1, sum2, sum3, sum4, sum5, sum6, sum7))
    return false;
  StoreSampleRows(sum0, sum1, sum2, sum3, sum4, sum5, sum6, sum7, samples, stride);
  return true;
}

// As the blocks of the first-scan path do: with AVX-512 the whole block's
// sums, unless it has more than a few coefficients other than zero and only a
// few of its pixels are read.
__attribute__((target("avx512f,avx512bw,avx512vnni,popcnt"))) bool ReconstructSamplesAvx512(
    const JpegFastTables& fast, const BlockCoefficients& coefficients, const uint16_t* q,
    unsigned rows, unsigned columns, uint8_t* samples, int stride) {
  const uint64_t nonZero = NonZeroCoefficients(coefficients);
  if (std::popcount(nonZero) > kFewCoefficients &&
      SumFewPixelsAvx2(fast, coefficients, q, rows, columns,
                       [&](unsigned a, unsigned b, uint32_t sum) {
                         samples[a * stride + b] = SampleLevel(sum);
                       }))
    return true;
  __m256i sum0, sum1, sum2, sum3, sum4, sum5, sum6, sum7;
  if (!SumBlockAvx512(fast, coefficients, nonZero, q, rows, sum0, sum1, sum2, sum3, sum4, sum5,
                      sum6, sum7))
    return false;
  StoreSampleRows(sum0, sum1, sum2, sum3, sum4, sum5, sum6, sum7, samples, stride);
  return true;
}

void ReconstructSamplesSparse(const JpegFastTables& fast, const BlockCoefficients& coefficients,
                              const uint16_t* q, uint8_t* samples, int stride) {
  uint32_t sums[64];
  SumSparseBlock(fast, q, coefficients, sums);
  for (int a = 0; a < 8; ++a)
    for (int b = 0; b < 8; ++b) samples[a * stride + b] = SampleLevel(sums[8 * a + b]);
}

// Whether every coefficient but the DC one is zero, as in flat parts of a
// picture and in all blocks after the first scan of a progressive file.
bool OnlyDc(const int16_t* coefficients) {
  __m128i any =
      _mm_insert_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(coefficients)), 0, 0);
  for (int i = 8; i < 64; i += 8)
    any = _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i*>(coefficients + i)));
  return _mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) == 0xFFFF;
}

}  // namespace

void ReconstructStoredBlockFast(const JpegFastTables& fast, const int16_t* coefficients,
                                const uint16_t* quant, unsigned rows, unsigned columns,
                                uint8_t* samples, int stride) {
  if (OnlyDc(coefficients)) {
    // Every basis value of the DC coefficient is 16: one level for the block.
    const uint8_t level =
        SampleLevel(quant[0] * static_cast<uint32_t>(coefficients[0]) * uint32_t{16});
    for (int a = 0; a < 8; ++a) std::memset(samples + a * stride, level, 8);
    return;
  }
  alignas(32) BlockCoefficients wide;
  for (int i = 0; i < 64; ++i) wide[i] = coefficients[i];
  if (HaveAvx512() && ReconstructSamplesAvx512(fast, wide, quant, rows, columns, samples, stride))
    return;
  if (HaveAvx2() && ReconstructFewSamplesAvx2(fast, wide, quant, rows, columns, samples, stride))
    return;
  if (HaveAvx2() && ReconstructSamplesAvx2(fast, wide, quant, rows, samples, stride)) return;
  ReconstructSamplesSparse(fast, wide, quant, samples, stride);
}
