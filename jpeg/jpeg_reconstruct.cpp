// Block reconstruction: the basis and zigzag tables, and the fast sums that
// skip zero coefficients, sum with vector instructions and leave out the
// samples the drawing never reads.
#include "jpeg/jpeg_reconstruct.h"

#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

#include "common/rounding.h"

// --- Tables ---------------------------------------------------------------------------

// 128 times the inverse-DCT weight of coefficient n at row a, column b, to the
// nearest integer: about five bits of precision, which is what keeps decoded
// pictures a little off an exact decoder's.
void BuildBasisTable(JpegTables& tables) {
  const long double pi = std::numbers::pi_v<long double>;
  const long double root2 = std::sqrt(2.0L);
  // The 64 cosines the weights are made of, each worked out once.
  long double cosine[8][8];
  for (int u = 0; u < 8; ++u)
    for (int a = 0; a < 8; ++a) cosine[u][a] = std::cos(u * (2 * a + 1) * pi / 16);
  for (int a = 0; a < 8; ++a)
    for (int b = 0; b < 8; ++b)
      for (int n = 0; n < 64; ++n) {
        const int u = n / 8;
        const int v = n % 8;
        double t = static_cast<double>(cosine[u][a] * 128 * cosine[v][b]);
        if (u == 0) t = static_cast<double>(t / root2);
        if (v == 0) t = static_cast<double>(t / root2);
        tables.BasisTable[a][b][n] = static_cast<int32_t>(RoundHalfEven(t / 4));
      }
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

// --- Reconstruction ---------------------------------------------------------------------

namespace {

void StoreSample(McuSamples& samples, int k, int x, int y, uint32_t sum) {
  const uint8_t value = SampleLevel(sum);
  uint8_t* sample = samples[x][y];
  sample[2] = value;
  if (k == 1) sample[0] = sample[1] = value;
  if (k == 2) sample[1] = value;
}

}  // namespace

namespace {

// Most coefficients of a photo are zero; adding only the others, each over the
// whole block at once, takes a tenth of the multiplications. The loop over
// the block is vectorised; with AVX2, where the processor has it, eight 32-bit
// lanes at a time.
__attribute__((target_clones("avx2", "default"))) void ReconstructBlockSparse(
    const JpegFastTables& fast, const uint16_t* q, const BlockCoefficients& coefficients,
    const McuBlock& block, McuSamples& samples) {
  uint32_t sums[64] = {};
  for (int z = 0; z < 64; ++z) {
    const uint32_t weight = q[z] * static_cast<uint32_t>(coefficients[z]);
    if (weight == 0) continue;
    const int32_t* basis = fast.wideBasisByZigzag[z];
    for (int p = 0; p < 64; ++p) sums[p] += weight * static_cast<uint32_t>(basis[p]);
  }
  for (int a = 0; a < 8; ++a)
    for (int b = 0; b < 8; ++b)
      StoreSample(samples, block.k, b + 8 * (block.hb - 1), a + 8 * (block.vb - 1),
                  sums[8 * a + b]);
}

bool FitsIn16Bits(uint32_t weight) {
  return weight + 32768u < 65536u;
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

// The bytes of eight McuBuffer triples that a block of component k leaves as
// they are (0xFF): none for Y, the first of each for Cb, the first two for Cr.
alignas(16) constexpr uint8_t kKeptBytes[4][32] = {
    {},
    {},
    {0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0,
     0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0},
    {0xFF, 0xFF, 0, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0,
     0xFF, 0xFF, 0, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0},
};

// The 24 bytes of one block column of McuBuffer (eight triples): first and
// the low half of last, except the bytes that kept and keptEnd keep as they
// are.
__attribute__((target("avx2"), always_inline)) inline void StoreColumnBytes(
    uint8_t* column, __m128i first, __m128i last, __m128i kept, __m128i keptEnd) {
  const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(column));
  const __m128i oldEnd = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(column + 16));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(column), _mm_blendv_epi8(first, old, kept));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(column + 16), _mm_blendv_epi8(last, oldEnd, keptEnd));
}

// Writes the levels of one block into its McuBuffer triples: the levels of a
// column are its eight rows, and a column of the block is 24 consecutive bytes
// of McuBuffer, so each column takes two shuffles that triple its bytes and
// two stores instead of 8 to 24 single-byte stores: about 10% more pixels per
// second on photos.
__attribute__((target("avx2"), always_inline)) inline void StoreBlockLevels(const McuBlock& block,
                                                                            McuSamples& samples,
                                                                            __m256i rows0123,
                                                                            __m256i rows4567) {
  const int k = block.k;
  // Within each 16 bytes, row a column b at 4a + b moves to 4b + a.
  const __m256i transpose4x4 =
      _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1, 5, 9,
                       13, 2, 6, 10, 14, 3, 7, 11, 15);
  const __m256i top = _mm256_shuffle_epi8(rows0123, transpose4x4);
  const __m256i bottom = _mm256_shuffle_epi8(rows4567, transpose4x4);
  // Eight bytes per column, rows 0-7: columns 0 and 1, 4 and 5 ...
  const __m256i columns0145 = _mm256_unpacklo_epi32(top, bottom);
  // ... and 2 and 3, 6 and 7.
  const __m256i columns2367 = _mm256_unpackhi_epi32(top, bottom);
  alignas(32) uint8_t levelsByColumn[4][16];
  _mm256_store_si256(reinterpret_cast<__m256i*>(levelsByColumn[0]),
                     _mm256_permute2x128_si256(columns0145, columns2367, 0x20));
  _mm256_store_si256(reinterpret_cast<__m256i*>(levelsByColumn[2]),
                     _mm256_permute2x128_si256(columns0145, columns2367, 0x31));
  // Byte j of a column's triples is row j / 3, for the column in the low
  // (first) or high (second) eight bytes; the last eight are rows 5-7.
  const __m128i tripleLow = _mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
  const __m128i tripleLowEnd = _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m128i eight = _mm_set1_epi8(8);
  const __m128i kept = _mm_load_si128(reinterpret_cast<const __m128i*>(kKeptBytes[k]));
  const __m128i keptEnd = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kKeptBytes[k] + 16));
  for (int b = 0; b < 8; ++b) {
    const __m128i levels = _mm_load_si128(reinterpret_cast<const __m128i*>(levelsByColumn[b / 2]));
    const __m128i high = b % 2 ? eight : _mm_setzero_si128();
    const __m128i first = _mm_shuffle_epi8(levels, _mm_add_epi8(tripleLow, high));
    const __m128i last = _mm_shuffle_epi8(levels, _mm_add_epi8(tripleLowEnd, high));
    StoreColumnBytes(samples[b + 8 * (block.hb - 1)][8 * (block.vb - 1)], first, last, kept,
                     keptEnd);
  }
}

// The sums of ReconstructBlock with the weights and basis values as 16-bit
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
    // Two coefficients at a time; a last odd one pairs with a zero weight.
    const int z1 = __builtin_ctzll(nonZero);
    nonZero &= nonZero - 1;
    int z2 = z1;
    uint32_t w2 = 0;
    if (nonZero != 0) {
      z2 = __builtin_ctzll(nonZero);
      nonZero &= nonZero - 1;
      w2 = q[z2] * static_cast<uint32_t>(coefficients[z2]);
    }
    const uint32_t w1 = q[z1] * static_cast<uint32_t>(coefficients[z1]);
    if (!FitsIn16Bits(w1) || !FitsIn16Bits(w2)) return false;
    const __m256i weights = _mm256_set1_epi32(static_cast<int32_t>((w1 & 0xFFFF) | w2 << 16));
    const int16_t* basis1 = fast.basisByZigzag[z1];
    const int16_t* basis2 = fast.basisByZigzag[z2];
    if (rows & 0x03) AddWeightedPair(basis1, basis2, 0, weights, sum0, sum1);
    if (rows & 0x0C) AddWeightedPair(basis1, basis2, 1, weights, sum2, sum3);
    if (rows & 0x30) AddWeightedPair(basis1, basis2, 2, weights, sum4, sum5);
    if (rows & 0xC0) AddWeightedPair(basis1, basis2, 3, weights, sum6, sum7);
  }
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

// A block with only its DC coefficient: every basis value of that is 16, so
// the block is one level, written into the columns the drawing reads.
__attribute__((target("avx2"))) void ReconstructFlatBlockAvx2(const uint16_t* q,
                                                              const BlockCoefficients& coefficients,
                                                              const McuBlock& block,
                                                              McuSamples& samples) {
  const int k = block.k;
  const uint32_t sum = q[0] * static_cast<uint32_t>(coefficients[0]) * uint32_t{16};
  const __m128i level = _mm_set1_epi8(static_cast<char>(SampleLevel(sum)));
  const __m128i kept = _mm_load_si128(reinterpret_cast<const __m128i*>(kKeptBytes[k]));
  const __m128i keptEnd = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kKeptBytes[k] + 16));
  for (unsigned left = block.columns; left != 0; left &= left - 1) {
    const int b = std::countr_zero(left);
    StoreColumnBytes(samples[b + 8 * (block.hb - 1)][8 * (block.vb - 1)], level, level, kept,
                     keptEnd);
  }
}

__attribute__((target("avx2"))) bool ReconstructBlockAvx2(const JpegFastTables& fast,
                                                          const uint16_t* q,
                                                          const BlockCoefficients& coefficients,
                                                          const McuBlock& block,
                                                          McuSamples& samples) {
  __m256i sum0, sum1, sum2, sum3, sum4, sum5, sum6, sum7;
  if (!SumBlockAvx2(fast, coefficients, q, block.rows, sum0, sum1, sum2, sum3, sum4, sum5, sum6,
                    sum7))
    return false;
  __m256i rows0123, rows4567;
  PackBlockLevels(sum0, sum1, sum2, sum3, sum4, sum5, sum6, sum7, rows0123, rows4567);
  StoreBlockLevels(block, samples, rows0123, rows4567);
  return true;
}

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

namespace {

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

__attribute__((target("avx2,popcnt"))) bool ReconstructFewPixelsAvx2(
    const JpegFastTables& fast, const uint16_t* q, const BlockCoefficients& coefficients,
    const McuBlock& block, McuSamples& samples) {
  const unsigned rows = block.rows;
  const unsigned columns = block.columns;
  if (std::popcount(rows) * std::popcount(columns) > kFewPixels) return false;
  __m256i weights[4];
  if (!PixelWeightsAvx2(coefficients, q, weights)) return false;
  for (unsigned rowsLeft = rows; rowsLeft != 0; rowsLeft &= rowsLeft - 1) {
    const unsigned a = static_cast<unsigned>(std::countr_zero(rowsLeft));
    for (unsigned columnsLeft = columns; columnsLeft != 0; columnsLeft &= columnsLeft - 1) {
      const unsigned b = static_cast<unsigned>(std::countr_zero(columnsLeft));
      StoreSample(samples, block.k, static_cast<int>(b) + 8 * (block.hb - 1),
                  static_cast<int>(a) + 8 * (block.vb - 1), PixelSumAvx2(fast, weights, a, b));
    }
  }
  return true;
}

}  // namespace

void ReconstructBlockFast(const JpegFastTables& fast, const uint16_t* quant,
                          const BlockCoefficients& coefficients, bool onlyDc, const McuBlock& block,
                          McuSamples& samples) {
  if (onlyDc && HaveAvx2()) {
    ReconstructFlatBlockAvx2(quant, coefficients, block, samples);
    return;
  }
  if (HaveAvx2() && ReconstructFewPixelsAvx2(fast, quant, coefficients, block, samples)) return;
  if (HaveAvx2() && ReconstructBlockAvx2(fast, quant, coefficients, block, samples)) return;
  ReconstructBlockSparse(fast, quant, coefficients, block, samples);
}

// --- Stored blocks ----------------------------------------------------------------------

// The path of every scan keeps coefficients in 16 bits and reconstructs into
// a plane per component, with the same sums as the blocks above.

namespace {

__attribute__((target("avx2,popcnt"))) bool ReconstructFewSamplesAvx2(
    const JpegFastTables& fast, const BlockCoefficients& coefficients, const uint16_t* q,
    unsigned rows, unsigned columns, uint8_t* samples, int stride) {
  if (std::popcount(rows) * std::popcount(columns) > kFewPixels) return false;
  __m256i weights[4];
  if (!PixelWeightsAvx2(coefficients, q, weights)) return false;
  for (unsigned rowsLeft = rows; rowsLeft != 0; rowsLeft &= rowsLeft - 1) {
    const unsigned a = static_cast<unsigned>(std::countr_zero(rowsLeft));
    for (unsigned columnsLeft = columns; columnsLeft != 0; columnsLeft &= columnsLeft - 1) {
      const unsigned b = static_cast<unsigned>(std::countr_zero(columnsLeft));
      samples[a * stride + b] = SampleLevel(PixelSumAvx2(fast, weights, a, b));
    }
  }
  return true;
}

// Every row of the block (the selected ones right), eight bytes each.
__attribute__((target("avx2"))) bool ReconstructSamplesAvx2(const JpegFastTables& fast,
                                                            const BlockCoefficients& coefficients,
                                                            const uint16_t* q, unsigned rows,
                                                            uint8_t* samples, int stride) {
  __m256i sum0, sum1, sum2, sum3, sum4, sum5, sum6, sum7;
  if (!SumBlockAvx2(fast, coefficients, q, rows, sum0, sum1, sum2, sum3, sum4, sum5, sum6, sum7))
    return false;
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
  return true;
}

// Without AVX2, or with weights beyond 16 bits: the coefficients that are
// not zero, one at a time over the whole block.
void ReconstructSamplesSparse(const JpegFastTables& fast, const BlockCoefficients& coefficients,
                              const uint16_t* q, uint8_t* samples, int stride) {
  uint32_t sums[64] = {};
  for (int z = 0; z < 64; ++z) {
    const uint32_t weight = q[z] * static_cast<uint32_t>(coefficients[z]);
    if (weight == 0) continue;
    const int32_t* basis = fast.wideBasisByZigzag[z];
    for (int p = 0; p < 64; ++p) sums[p] += weight * static_cast<uint32_t>(basis[p]);
  }
  for (int a = 0; a < 8; ++a)
    for (int b = 0; b < 8; ++b) samples[a * stride + b] = SampleLevel(sums[8 * a + b]);
}

}  // namespace

namespace {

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
  if (HaveAvx2() && ReconstructFewSamplesAvx2(fast, wide, quant, rows, columns, samples, stride))
    return;
  if (HaveAvx2() && ReconstructSamplesAvx2(fast, wide, quant, rows, samples, stride)) return;
  ReconstructSamplesSparse(fast, wide, quant, samples, stride);
}
