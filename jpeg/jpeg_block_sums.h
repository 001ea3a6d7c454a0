// The sums that reconstruction is made of, shared by the blocks of the MCU
// under way and those of the coefficient store: a block's 64 sums (each
// sample's weights times basis values), whole, by pairs of 16-bit
// multiply-adds, or pixel by pixel when only a few are read; and the levels
// they give. Inline, with AVX2 or AVX-512: the callers check HaveAvx2 and
// HaveAvx512.
#pragma once

#include <immintrin.h>

#include <bit>
#include <cstdint>

#include "jpeg/jpeg_reconstruct.h"
#include "jpeg/jpeg_state.h"

// Most coefficients of a photo are zero; adding only the others, each over the
// whole block at once, takes a tenth of the multiplications. The loop over
// the block is vectorised; with AVX2, where the processor has it, eight 32-bit
// lanes at a time. Without AVX2, or with weights beyond 16 bits, both kinds
// of block are summed so.
void SumSparseBlock(const JpegFastTables& fast, const uint16_t* q,
                    const BlockCoefficients& coefficients, uint32_t (&sums)[64]);

// Whether a weight (quantisation value times coefficient) fits the 16-bit
// multiply-adds.
inline bool FitsIn16Bits(uint32_t weight) {
  return weight + 32768u < 65536u;
}

// The next two coefficients of nonZero (bit z: coefficient z is not zero),
// taken from it: their zigzag positions, and their weights (quantisation
// value times coefficient) as the low and high 16 bits of *pair. A last odd
// one pairs with a zero weight. False when a weight needs more than 16 bits.
__attribute__((always_inline)) inline bool TakeWeightPair(const BlockCoefficients& coefficients,
                                                          const uint16_t* q, uint64_t& nonZero,
                                                          int* z1, int* z2, int32_t* pair) {
  *z1 = __builtin_ctzll(nonZero);
  nonZero &= nonZero - 1;
  *z2 = *z1;
  uint32_t w2 = 0;
  if (nonZero != 0) {
    *z2 = __builtin_ctzll(nonZero);
    nonZero &= nonZero - 1;
    w2 = q[*z2] * static_cast<uint32_t>(coefficients[*z2]);
  }
  const uint32_t w1 = q[*z1] * static_cast<uint32_t>(coefficients[*z1]);
  if (!FitsIn16Bits(w1) || !FitsIn16Bits(w2)) return false;
  *pair = static_cast<int32_t>((w1 & 0xFFFF) | w2 << 16);
  return true;
}

// Sixteen pixels (16i to 16i + 15) of two weighted basis rows, added to low
// and high.
__attribute__((target("avx2"), always_inline)) inline void AddWeightedPair(const int16_t* basis1,
                                                                           const int16_t* basis2,
                                                                           int i, __m256i weights,
                                                                           __m256i& low,
                                                                           __m256i& high) {
  const __m256i r1 = _mm256_load_si256(reinterpret_cast<const __m256i*>(basis1 + 16 * i));
  const __m256i r2 = _mm256_load_si256(reinterpret_cast<const __m256i*>(basis2 + 16 * i));
  low = _mm256_add_epi32(low, _mm256_madd_epi16(_mm256_unpacklo_epi16(r1, r2), weights));
  high = _mm256_add_epi32(high, _mm256_madd_epi16(_mm256_unpackhi_epi16(r1, r2), weights));
}

// sum / 128 truncated toward zero, + 128, clamped to 0-255.
__attribute__((target("avx2"), always_inline)) inline __m256i SampleLevels(__m256i sum) {
  const __m256i bias = _mm256_and_si256(_mm256_srai_epi32(sum, 31), _mm256_set1_epi32(127));
  const __m256i v =
      _mm256_add_epi32(_mm256_srai_epi32(_mm256_add_epi32(sum, bias), 7), _mm256_set1_epi32(128));
  return _mm256_min_epi32(_mm256_max_epi32(v, _mm256_setzero_si256()), _mm256_set1_epi32(255));
}

// The 64 sums of a block with the weights and basis values as 16-bit
// numbers, two coefficients per multiply-add instead of one slow 32-bit
// product each: under a third of the time on photos. The 32-bit sums wrap
// exactly as the plain ones do. sum(2i) holds pixels 16i to 16i + 7,
// sum(2i + 1) the next eight; as named variables they stay in registers.
// Only the rows that `rows` selects (bit a: row a) are summed; the others
// keep whatever comes of a partial sum. Returns false, having summed
// nothing, when a weight needs more than 16 bits (never in a valid file,
// whose weights stay within about 2048).
__attribute__((target("avx2"), always_inline)) inline bool SumBlockAvx2(
    const JpegFastTables& fast, const BlockCoefficients& coefficients, const uint16_t* q,
    unsigned rows, __m256i& sum0, __m256i& sum1, __m256i& sum2, __m256i& sum3, __m256i& sum4,
    __m256i& sum5, __m256i& sum6, __m256i& sum7) {
  const __m256i zero = _mm256_setzero_si256();
  uint64_t nonZero = 0;
  for (int i = 0; i < 8; ++i) {
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(coefficients + 8 * i));
    const int zeros = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(c, zero)));
    nonZero |= uint64_t(~zeros & 0xFF) << (8 * i);
  }
  sum0 = sum1 = sum2 = sum3 = sum4 = sum5 = sum6 = sum7 = zero;
  while (nonZero != 0) {
    int z1, z2;
    int32_t pair;
    if (!TakeWeightPair(coefficients, q, nonZero, &z1, &z2, &pair)) return false;
    const __m256i weights = _mm256_set1_epi32(pair);
    const int16_t* basis1 = fast.basisByZigzag[z1];
    const int16_t* basis2 = fast.basisByZigzag[z2];
    if (rows & 0x03) AddWeightedPair(basis1, basis2, 0, weights, sum0, sum1);
    if (rows & 0x0C) AddWeightedPair(basis1, basis2, 1, weights, sum2, sum3);
    if (rows & 0x30) AddWeightedPair(basis1, basis2, 2, weights, sum4, sum5);
    if (rows & 0xC0) AddWeightedPair(basis1, basis2, 3, weights, sum6, sum7);
  }
  return true;
}

// With AVX-512, a block's whole sums take about as long as a few pixels'
// when it has up to this many coefficients other than zero, as most blocks
// of a smooth photo have: 5-8% less time to draw the photos that are mostly
// so, and no more for the others.
constexpr int kFewCoefficients = 6;

// The low and high 256 bits of v. (The intrinsics that do this start from an
// undefined vector, which some compilers then warn of as used uninitialised.)
__attribute__((target("avx512f"), always_inline)) inline __m256i LowHalf(__m512i v) {
  return reinterpret_cast<__m256i>(__builtin_shufflevector(v, v, 0, 1, 2, 3));
}
__attribute__((target("avx512f"), always_inline)) inline __m256i HighHalf(__m512i v) {
  return reinterpret_cast<__m256i>(__builtin_shufflevector(v, v, 4, 5, 6, 7));
}

// Bit z: whether coefficient z is not zero.
__attribute__((target("avx512f"), always_inline)) inline uint64_t NonZeroCoefficients(
    const BlockCoefficients& coefficients) {
  uint64_t nonZero = 0;
  for (int i = 0; i < 4; ++i) {
    const __m512i c = _mm512_loadu_si512(coefficients + 16 * i);
    nonZero |= uint64_t{_mm512_test_epi32_mask(c, c)} << (16 * i);
  }
  return nonZero;
}

// The same 64 sums with AVX-512: both rows of a pair of coefficients as two
// 32-pixel vectors each, their 16-bit products added into the sums by VNNI.
// The unpacking works within 128-bit lanes, as AVX2's does, so that a 512-bit
// sum holds two of SumBlockAvx2's 256-bit sums: half the instructions. Rows
// are summed four at a time.
// `nonZero` is NonZeroCoefficients of the block.
__attribute__((target("avx512f,avx512bw,avx512vnni"), always_inline)) inline bool SumBlockAvx512(
    const JpegFastTables& fast, const BlockCoefficients& coefficients, uint64_t nonZero,
    const uint16_t* q, unsigned rows, __m256i& sum0, __m256i& sum1, __m256i& sum2, __m256i& sum3,
    __m256i& sum4, __m256i& sum5, __m256i& sum6, __m256i& sum7) {
  __m512i low0 = _mm512_setzero_si512(), high0 = low0, low1 = low0, high1 = low0;
  while (nonZero != 0) {
    int z1, z2;
    int32_t pair;
    if (!TakeWeightPair(coefficients, q, nonZero, &z1, &z2, &pair)) return false;
    const __m512i weights = _mm512_set1_epi32(pair);
    const int16_t* basis1 = fast.basisByZigzag[z1];
    const int16_t* basis2 = fast.basisByZigzag[z2];
    if (rows & 0x0F) {
      const __m512i r1 = _mm512_loadu_si512(basis1);
      const __m512i r2 = _mm512_loadu_si512(basis2);
      low0 = _mm512_dpwssd_epi32(low0, _mm512_unpacklo_epi16(r1, r2), weights);
      high0 = _mm512_dpwssd_epi32(high0, _mm512_unpackhi_epi16(r1, r2), weights);
    }
    if (rows & 0xF0) {
      const __m512i r1 = _mm512_loadu_si512(basis1 + 32);
      const __m512i r2 = _mm512_loadu_si512(basis2 + 32);
      low1 = _mm512_dpwssd_epi32(low1, _mm512_unpacklo_epi16(r1, r2), weights);
      high1 = _mm512_dpwssd_epi32(high1, _mm512_unpackhi_epi16(r1, r2), weights);
    }
  }
  sum0 = LowHalf(low0);
  sum1 = LowHalf(high0);
  sum2 = HighHalf(low0);
  sum3 = HighHalf(high0);
  sum4 = LowHalf(low1);
  sum5 = LowHalf(high1);
  sum6 = HighHalf(low1);
  sum7 = HighHalf(high1);
  return true;
}

// The levels of the 64 sums, packed to bytes: row a column b lands at byte
// 16(b / 4) + 4(a % 4) + b % 4 of the first result for rows 0-3, of the
// second for rows 4-7.
__attribute__((target("avx2"), always_inline)) inline void PackBlockLevels(
    __m256i sum0, __m256i sum1, __m256i sum2, __m256i sum3, __m256i sum4, __m256i sum5,
    __m256i sum6, __m256i sum7, __m256i& rows0123, __m256i& rows4567) {
  const __m256i rows01 = _mm256_packs_epi32(SampleLevels(sum0), SampleLevels(sum1));
  const __m256i rows23 = _mm256_packs_epi32(SampleLevels(sum2), SampleLevels(sum3));
  const __m256i rows45 = _mm256_packs_epi32(SampleLevels(sum4), SampleLevels(sum5));
  const __m256i rows67 = _mm256_packs_epi32(SampleLevels(sum6), SampleLevels(sum7));
  rows0123 = _mm256_packus_epi16(rows01, rows23);
  rows4567 = _mm256_packus_epi16(rows45, rows67);
}

// When the drawing reads only a few pixels of a block, as it does for a
// picture much larger than the window, each is summed on its own: the 64
// weights as 16-bit numbers times the pixel's 64 basis values, four
// multiply-adds whatever the number of coefficients.
constexpr int kFewPixels = 12;

// The 64 weights (quantisation value times coefficient) as 16-bit numbers,
// 16 positions per vector at InterleavedSlot's places: that is the order in
// which the 32-to-16-bit packing leaves them. False when one needs more bits.
__attribute__((target("avx2"), always_inline)) inline bool PixelWeightsAvx2(
    const BlockCoefficients& coefficients, const uint16_t* q, __m256i (&weights)[4]) {
  __m256i outOfRange = _mm256_setzero_si256();
  const __m256i half = _mm256_set1_epi32(32768);
  for (int i = 0; i < 4; ++i) {
    const int32_t* c = coefficients + 16 * i;
    const __m256i w0 = _mm256_mullo_epi32(
        _mm256_load_si256(reinterpret_cast<const __m256i*>(c)),
        _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16 * i))));
    const __m256i w1 = _mm256_mullo_epi32(
        _mm256_load_si256(reinterpret_cast<const __m256i*>(c + 8)),
        _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16 * i + 8))));
    outOfRange = _mm256_or_si256(outOfRange, _mm256_srli_epi32(_mm256_add_epi32(w0, half), 16));
    outOfRange = _mm256_or_si256(outOfRange, _mm256_srli_epi32(_mm256_add_epi32(w1, half), 16));
    weights[i] = _mm256_packs_epi32(w0, w1);
  }
  return _mm256_testz_si256(outOfRange, outOfRange);
}

// The sum of pixel (a, b): the weights times the pixel's 64 basis values.
__attribute__((target("avx2"), always_inline)) inline uint32_t PixelSumAvx2(
    const JpegFastTables& fast, const __m256i (&weights)[4], unsigned a, unsigned b) {
  const __m256i* basis = reinterpret_cast<const __m256i*>(fast.basisByPixel[8 * a + b]);
  __m256i sum = _mm256_madd_epi16(weights[0], _mm256_load_si256(basis));
  sum = _mm256_add_epi32(sum, _mm256_madd_epi16(weights[1], _mm256_load_si256(basis + 1)));
  sum = _mm256_add_epi32(sum, _mm256_madd_epi16(weights[2], _mm256_load_si256(basis + 2)));
  sum = _mm256_add_epi32(sum, _mm256_madd_epi16(weights[3], _mm256_load_si256(basis + 3)));
  __m128i half4 = _mm_add_epi32(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
  half4 = _mm_add_epi32(half4, _mm_shuffle_epi32(half4, 0x4E));
  half4 = _mm_add_epi32(half4, _mm_shuffle_epi32(half4, 0xB1));
  return static_cast<uint32_t>(_mm_cvtsi128_si32(half4));
}

// Each pixel that `rows` and `columns` select (bit a: row a) summed on its
// own and handed to store(a, b, sum); false, having stored nothing, for more
// than kFewPixels of them or a weight beyond 16 bits.
template <typename Store>
__attribute__((target("avx2,popcnt"), always_inline)) inline bool SumFewPixelsAvx2(
    const JpegFastTables& fast, const BlockCoefficients& coefficients, const uint16_t* q,
    unsigned rows, unsigned columns, Store store) {
  if (std::popcount(rows) * std::popcount(columns) > kFewPixels) return false;
  __m256i weights[4];
  if (!PixelWeightsAvx2(coefficients, q, weights)) return false;
  for (unsigned rowsLeft = rows; rowsLeft != 0; rowsLeft &= rowsLeft - 1) {
    const unsigned a = static_cast<unsigned>(std::countr_zero(rowsLeft));
    for (unsigned columnsLeft = columns; columnsLeft != 0; columnsLeft &= columnsLeft - 1) {
      const unsigned b = static_cast<unsigned>(std::countr_zero(columnsLeft));
      store(a, b, PixelSumAvx2(fast, weights, a, b));
    }
  }
  return true;
}
