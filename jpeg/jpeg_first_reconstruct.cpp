// The blocks of the MCU under way, reconstructed into McuBuffer: flat
// blocks as one level, few pixels one by one, the rest by pairs of
// coefficients with AVX-512 or AVX2 or sparsely without them, leaving out the
// rows and columns that the drawing never reads.
#include <immintrin.h>

#include <bit>
#include <cstdint>

#include "jpeg/jpeg_block_sums.h"
#include "jpeg/jpeg_reconstruct.h"

namespace {

// Stores the level of pixel (a, b) of a block of scan component K into its
// McuBuffer triple. The block's place is worked out once: read from the block
// at each pixel, it would be read again after every store, which the compiler
// must take as one that may have changed it.
template <int K>
struct PixelStore {
  uint8_t* corner;  // the triple of the block's pixel (0, 0)
  void operator()(unsigned a, unsigned b, uint32_t sum) const {
    uint8_t* sample = corner + 3 * (16 * b + a);
    const uint8_t value = SampleLevel(sum);
    sample[2] = value;
    if constexpr (K == 1) sample[0] = sample[1] = value;
    if constexpr (K == 2) sample[1] = value;
  }
};

// The triple of pixel (0, 0) of a block of the MCU under way.
uint8_t* BlockCorner(McuSamples& samples, const McuBlock& block) {
  return samples[8 * (block.hb - 1)][8 * (block.vb - 1)];
}

template <int K>
void StoreBlockSums(uint8_t* corner, const uint32_t (&sums)[64]) {
  const PixelStore<K> store{corner};
  for (unsigned a = 0; a < 8; ++a)
    for (unsigned b = 0; b < 8; ++b) store(a, b, sums[8 * a + b]);
}

void ReconstructBlockSparse(const JpegFastTables& fast, const uint16_t* q,
                            const BlockCoefficients& coefficients, const McuBlock& block,
                            McuSamples& samples) {
  uint32_t sums[64];
  SumSparseBlock(fast, q, coefficients, sums);
  uint8_t* corner = BlockCorner(samples, block);
  if (block.k == 1)
    StoreBlockSums<1>(corner, sums);
  else if (block.k == 2)
    StoreBlockSums<2>(corner, sums);
  else
    StoreBlockSums<3>(corner, sums);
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

__attribute__((target("avx2,popcnt"), always_inline)) inline bool FewPixelsOfBlock(
    const JpegFastTables& fast, const uint16_t* q, const BlockCoefficients& coefficients,
    const McuBlock& block, McuSamples& samples) {
  uint8_t* corner = BlockCorner(samples, block);
  if (block.k == 1)
    return SumFewPixelsAvx2(fast, coefficients, q, block.rows, block.columns,
                            PixelStore<1>{corner});
  if (block.k == 2)
    return SumFewPixelsAvx2(fast, coefficients, q, block.rows, block.columns,
                            PixelStore<2>{corner});
  return SumFewPixelsAvx2(fast, coefficients, q, block.rows, block.columns, PixelStore<3>{corner});
}

__attribute__((target("avx2,popcnt"))) bool ReconstructFewPixelsAvx2(
    const JpegFastTables& fast, const uint16_t* q, const BlockCoefficients& coefficients,
    const McuBlock& block, McuSamples& samples) {
  return FewPixelsOfBlock(fast, q, coefficients, block, samples);
}

// With AVX-512 the whole block's sums, unless it has more than a few
// coefficients other than zero and the drawing reads only a few of its
// pixels: those are then summed one by one, as without it.
__attribute__((target("avx512f,avx512bw,avx512vnni,popcnt"))) bool ReconstructBlockAvx512(
    const JpegFastTables& fast, const uint16_t* q, const BlockCoefficients& coefficients,
    const McuBlock& block, McuSamples& samples) {
  const uint64_t nonZero = NonZeroCoefficients(coefficients);
  if (std::popcount(nonZero) > kFewCoefficients &&
      FewPixelsOfBlock(fast, q, coefficients, block, samples))
    return true;
  __m256i sum0, sum1, sum2, sum3, sum4, sum5, sum6, sum7;
  if (!SumBlockAvx512(fast, coefficients, nonZero, q, block.rows, sum0, sum1, sum2, sum3, sum4,
                      sum5, sum6, sum7))
    return false;
  __m256i rows0123, rows4567;
  PackBlockLevels(sum0, sum1, sum2, sum3, sum4, sum5, sum6, sum7, rows0123, rows4567);
  StoreBlockLevels(block, samples, rows0123, rows4567);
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
  if (HaveAvx512() && ReconstructBlockAvx512(fast, quant, coefficients, block, samples)) return;
  if (HaveAvx2() && ReconstructFewPixelsAvx2(fast, quant, coefficients, block, samples)) return;
  if (HaveAvx2() && ReconstructBlockAvx2(fast, quant, coefficients, block, samples)) return;
  ReconstructBlockSparse(fast, quant, coefficients, block, samples);
}
