// Block reconstruction, colour conversion and drawing, and the scan loop that
// runs them MCU by MCU.
#include <immintrin.h>

#include <algorithm>
#include <bit>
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

namespace {

// Most coefficients of a photo are zero; adding only the others, each over the
// whole block at once, takes a tenth of the multiplications. The loop over
// the block is vectorised; with AVX2, where the processor has it, eight 32-bit
// lanes at a time.
__attribute__((target_clones("avx2", "default"))) void ReconstructBlockSparse(
    JpegDecoderState& state, int k, int hb, int vb) {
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

// Writes the levels of one block into its McuBuffer triples: the levels of a
// column are its eight rows, and a column of the block is 24 consecutive bytes
// of McuBuffer, so each column takes two shuffles that triple its bytes and
// two stores instead of 8 to 24 single-byte stores: about 10% more pixels per
// second on photos.
__attribute__((target("avx2"), always_inline)) inline void StoreBlockLevels(JpegDecoderState& state,
                                                                            int k, int hb, int vb,
                                                                            __m256i rows0123,
                                                                            __m256i rows4567) {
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
  alignas(32) uint8_t columns[4][16];
  _mm256_store_si256(reinterpret_cast<__m256i*>(columns[0]),
                     _mm256_permute2x128_si256(columns0145, columns2367, 0x20));
  _mm256_store_si256(reinterpret_cast<__m256i*>(columns[2]),
                     _mm256_permute2x128_si256(columns0145, columns2367, 0x31));
  // Byte j of a column's triples is row j / 3, for the column in the low
  // (first) or high (second) eight bytes; the last eight are rows 5-7.
  const __m128i tripleLow = _mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
  const __m128i tripleLowEnd = _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m128i eight = _mm_set1_epi8(8);
  const __m128i kept = _mm_load_si128(reinterpret_cast<const __m128i*>(kKeptBytes[k]));
  const __m128i keptEnd = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kKeptBytes[k] + 16));
  for (int b = 0; b < 8; ++b) {
    const __m128i levels = _mm_load_si128(reinterpret_cast<const __m128i*>(columns[b / 2]));
    const __m128i high = b % 2 ? eight : _mm_setzero_si128();
    const __m128i first = _mm_shuffle_epi8(levels, _mm_add_epi8(tripleLow, high));
    const __m128i last = _mm_shuffle_epi8(levels, _mm_add_epi8(tripleLowEnd, high));
    uint8_t* column = state.McuBuffer[b + 8 * (hb - 1)][8 * (vb - 1)];
    const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(column));
    const __m128i oldEnd = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(column + 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(column), _mm_blendv_epi8(first, old, kept));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(column + 16),
                     _mm_blendv_epi8(last, oldEnd, keptEnd));
  }
}

// The same sums with the weights and basis values as 16-bit numbers, two
// coefficients per multiply-add instead of one slow 32-bit product each: under
// a third of the time on photos. The 32-bit sums wrap exactly as the plain
// ones do. Returns
// false, having stored nothing, when a weight needs more than 16 bits (never
// in a valid file, whose weights stay within about 2048).
__attribute__((target("avx2"))) bool ReconstructBlockAvx2(JpegDecoderState& state, int k, int hb,
                                                          int vb) {
  const uint16_t* q = state.quantTables[state.components[k].quantTable];
  const __m256i zero = _mm256_setzero_si256();
  uint64_t nonZero = 0;
  for (int i = 0; i < 8; ++i) {
    const __m256i c =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(state.blockCoefficients + 8 * i));
    const int zeros = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(c, zero)));
    nonZero |= uint64_t(~zeros & 0xFF) << (8 * i);
  }
  // sums[2i] holds pixels 16i to 16i + 7, sums[2i + 1] the next eight; as
  // named variables they stay in registers.
  // Only the rows that the drawing reads are summed; the others keep
  // whatever comes of a partial sum.
  const unsigned rows = (state.rowsRead[k] >> (8 * (vb - 1))) & 0xFF;
  __m256i sum0 = zero, sum1 = zero, sum2 = zero, sum3 = zero;
  __m256i sum4 = zero, sum5 = zero, sum6 = zero, sum7 = zero;
  while (nonZero != 0) {
    // Two coefficients at a time; a last odd one pairs with a zero weight.
    const int z1 = __builtin_ctzll(nonZero);
    nonZero &= nonZero - 1;
    int z2 = z1;
    uint32_t w2 = 0;
    if (nonZero != 0) {
      z2 = __builtin_ctzll(nonZero);
      nonZero &= nonZero - 1;
      w2 = q[z2] * static_cast<uint32_t>(state.blockCoefficients[z2]);
    }
    const uint32_t w1 = q[z1] * static_cast<uint32_t>(state.blockCoefficients[z1]);
    if (!FitsIn16Bits(w1) || !FitsIn16Bits(w2)) return false;
    const __m256i weights = _mm256_set1_epi32(static_cast<int32_t>((w1 & 0xFFFF) | w2 << 16));
    const int16_t* basis1 = state.basisByZigzag[z1];
    const int16_t* basis2 = state.basisByZigzag[z2];
    if (rows & 0x03) AddWeightedPair(basis1, basis2, 0, weights, sum0, sum1);
    if (rows & 0x0C) AddWeightedPair(basis1, basis2, 1, weights, sum2, sum3);
    if (rows & 0x30) AddWeightedPair(basis1, basis2, 2, weights, sum4, sum5);
    if (rows & 0xC0) AddWeightedPair(basis1, basis2, 3, weights, sum6, sum7);
  }
  // Packed to bytes, row a column b lands at byte 32(a / 4) + 16(b / 4) +
  // 4(a % 4) + b % 4.
  const __m256i rows01 = _mm256_packs_epi32(SampleLevels(sum0), SampleLevels(sum1));
  const __m256i rows23 = _mm256_packs_epi32(SampleLevels(sum2), SampleLevels(sum3));
  const __m256i rows45 = _mm256_packs_epi32(SampleLevels(sum4), SampleLevels(sum5));
  const __m256i rows67 = _mm256_packs_epi32(SampleLevels(sum6), SampleLevels(sum7));
  StoreBlockLevels(state, k, hb, vb, _mm256_packus_epi16(rows01, rows23),
                   _mm256_packus_epi16(rows45, rows67));
  return true;
}

bool HaveAvx2() {
  static const bool have = __builtin_cpu_supports("avx2");
  return have;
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

void BuildReconstructionTables(JpegDecoderState& state) {
  for (int n = 0; n < 64; ++n)
    for (int a = 0; a < 8; ++a)
      for (int b = 0; b < 8; ++b) {
        state.basisByCoefficient[n][8 * a + b] = state.BasisTable[a][b][n];
        state.basisByZigzag[state.ZigzagPosition[n] & 63][InterleavedSlot(8 * a + b)] =
            static_cast<int16_t>(state.BasisTable[a][b][n]);
        state.basisByPixel[8 * a + b][InterleavedSlot(state.ZigzagPosition[n] & 63)] =
            static_cast<int16_t>(state.BasisTable[a][b][n]);
      }
}

namespace {

// When the drawing reads only a few pixels of a block, as it does for a
// picture much larger than the window, each is summed on its own: the 64
// weights as 16-bit numbers times the pixel's 64 basis values, four
// multiply-adds whatever the number of coefficients.
constexpr int kFewPixels = 8;

__attribute__((target("avx2,popcnt"))) bool ReconstructFewPixelsAvx2(JpegDecoderState& state, int k,
                                                                     int hb, int vb) {
  const unsigned rows = (state.rowsRead[k] >> (8 * (vb - 1))) & 0xFF;
  const unsigned columns = (state.columnsRead[k] >> (8 * (hb - 1))) & 0xFF;
  if (std::popcount(rows) * std::popcount(columns) > kFewPixels) return false;
  const uint16_t* q = state.quantTables[state.components[k].quantTable];
  // Weights of 16 positions per vector, at InterleavedSlot's places: that is
  // the order in which the 32-to-16-bit packing leaves them.
  __m256i weights[4];
  __m256i outOfRange = _mm256_setzero_si256();
  const __m256i half = _mm256_set1_epi32(32768);
  for (int i = 0; i < 4; ++i) {
    const int32_t* c = state.blockCoefficients + 16 * i;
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
  if (!_mm256_testz_si256(outOfRange, outOfRange)) return false;
  for (unsigned rowsLeft = rows; rowsLeft != 0; rowsLeft &= rowsLeft - 1) {
    const unsigned a = static_cast<unsigned>(std::countr_zero(rowsLeft));
    for (unsigned columnsLeft = columns; columnsLeft != 0; columnsLeft &= columnsLeft - 1) {
      const unsigned b = static_cast<unsigned>(std::countr_zero(columnsLeft));
      const __m256i* basis = reinterpret_cast<const __m256i*>(state.basisByPixel[8 * a + b]);
      __m256i sum = _mm256_madd_epi16(weights[0], _mm256_load_si256(basis));
      sum = _mm256_add_epi32(sum, _mm256_madd_epi16(weights[1], _mm256_load_si256(basis + 1)));
      sum = _mm256_add_epi32(sum, _mm256_madd_epi16(weights[2], _mm256_load_si256(basis + 2)));
      sum = _mm256_add_epi32(sum, _mm256_madd_epi16(weights[3], _mm256_load_si256(basis + 3)));
      __m128i half4 = _mm_add_epi32(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
      half4 = _mm_add_epi32(half4, _mm_shuffle_epi32(half4, 0x4E));
      half4 = _mm_add_epi32(half4, _mm_shuffle_epi32(half4, 0xB1));
      StoreSample(state, k, static_cast<int>(b) + 8 * (hb - 1), static_cast<int>(a) + 8 * (vb - 1),
                  static_cast<uint32_t>(_mm_cvtsi128_si32(half4)));
    }
  }
  return true;
}

}  // namespace

void ReconstructBlockFast(JpegDecoderState& state, int k, int hb, int vb) {
  if (HaveAvx2() && ReconstructFewPixelsAvx2(state, k, hb, vb)) return;
  if (HaveAvx2() && ReconstructBlockAvx2(state, k, hb, vb)) return;
  ReconstructBlockSparse(state, k, hb, vb);
}

// --- Drawing ------------------------------------------------------------------------------

// Done once per chroma sample instead of once per pixel. The samples are
// first copied out of their triples, so that the compiler vectorises the
// arithmetic; with AVX2 eight samples at a time.
__attribute__((target_clones("avx2", "default"))) void ComputeChromaOffsets(JpegDecoderState& state,
                                                                            int columns) {
  const uint8_t* samples = &state.McuBuffer[0][0][0];
  const int count = 16 * columns;
  int32_t cb[256];
  int32_t cr[256];
  for (int i = 0; i < count; ++i) {
    cb[i] = samples[3 * i + 1] - 128;
    cr[i] = samples[3 * i + 2] - 128;
  }
  for (int i = 0; i < count; ++i) {
    state.chromaOffsets[0][i] = static_cast<int16_t>(DivideBy100(140 * cr[i]));
    state.chromaOffsets[1][i] = static_cast<int16_t>(DivideBy100(34 * cb[i] + 71 * cr[i]));
    state.chromaOffsets[2][i] = static_cast<int16_t>(DivideBy100(177 * cb[i]));
  }
}

namespace {

// The chroma of each row of an MCU column, for the two row patterns of
// photos: a chroma row per luma row, or one per two.
enum class ChromaRows { kSame, kHalved, kOther };

ChromaRows ChromaRowPattern(const JpegDecoderState& state) {
  if (state.mcuBlocksV[2] == state.mcuBlocksV[1]) return ChromaRows::kSame;
  if (state.mcuBlocksV[1] == 2 && state.mcuBlocksV[2] == 1) return ChromaRows::kHalved;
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

// The clamped red, green and blue of every pixel of the first `width` MCU
// columns, as colours[channel][16x + y]: what DrawMcuFast's loop works out per
// pixel, 16 rows of a column at once. A column's luma is byte 0 of 16 triples,
// picked out of its 48 bytes by three shuffles.
__attribute__((target("avx2"))) void ComputeMcuColours(JpegDecoderState& state, int width,
                                                       bool halved, uint8_t (*colours)[256]) {
  const __m128i lumaOfFirst =
      _mm_setr_epi8(0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i lumaOfSecond =
      _mm_setr_epi8(-1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14, -1, -1, -1, -1, -1);
  const __m128i lumaOfThird =
      _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1, 4, 7, 10, 13);
  for (int x = 0; x < width; ++x) {
    const uint8_t* triples = state.McuBuffer[x][0];
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(triples));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(triples + 16));
    const __m128i third = _mm_loadu_si128(reinterpret_cast<const __m128i*>(triples + 32));
    const __m128i lumaBytes = _mm_or_si128(
        _mm_or_si128(_mm_shuffle_epi8(first, lumaOfFirst), _mm_shuffle_epi8(second, lumaOfSecond)),
        _mm_shuffle_epi8(third, lumaOfThird));
    const __m256i luma = _mm256_cvtepu8_epi16(lumaBytes);
    const int c = 16 * state.chromaColumn[0][x];
    const __m256i red = ColumnOffsets(state.chromaOffsets[0] + c, halved);
    const __m256i green = ColumnOffsets(state.chromaOffsets[1] + c, halved);
    const __m256i blue = ColumnOffsets(state.chromaOffsets[2] + c, halved);
    _mm_store_si128(reinterpret_cast<__m128i*>(colours[0] + 16 * x),
                    ClampedBytes(_mm256_add_epi16(luma, red)));
    _mm_store_si128(reinterpret_cast<__m128i*>(colours[1] + 16 * x),
                    ClampedBytes(_mm256_sub_epi16(luma, green)));
    _mm_store_si128(reinterpret_cast<__m128i*>(colours[2] + 16 * x),
                    ClampedBytes(_mm256_add_epi16(luma, blue)));
  }
}

// Whether each pixel's colour depends only on samples that no other pixel's
// conversion changes: DrawMcu's plain form converts in place from the last
// row and column back, and a chroma sample at or above and left of its pixel
// is read before it is converted. Then only the pixels that DrawMcu's page
// keeps need converting and plotting; otherwise every pixel is.
bool DrawsPlottedPixelsOnly(const JpegDecoderState& state) {
  for (int k = 2; k <= state.componentCount && k <= 3; ++k)
    if (state.mcuBlocksH[k] > state.mcuBlocksH[1] || state.mcuBlocksV[k] > state.mcuBlocksV[1])
      return false;
  return true;
}

// An MCU with at least this many pixels to plot has its colours worked out
// all at once with vector instructions, fewer one by one.
constexpr int kManyPlottedPixels = 64;

// The same page after each MCU as DrawMcu's plain form, with the placement and
// the chroma positions looked up in tables made when the scan starts, and
// window calls only for the pixels the page keeps (all of them when the calls
// are traced).
void DrawMcuFast(JpegDecoderState& state, int32_t mcuX, int32_t mcuY) {
  const int32_t width = std::min<int32_t>(8 * state.mcuBlocksH[1], state.frameWidth - mcuX);
  const int32_t height = std::min<int32_t>(8 * state.mcuBlocksV[1], state.frameHeight - mcuY);
  const int16_t* columns = state.columnPositions + mcuX;
  const int16_t* rows = state.rowPositions + mcuY;
  const bool colour = state.componentCount > 1;
  if (!state.plottedPixelsOnly) {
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
    return;
  }
  // The rows and columns to plot, from the last back: those of the picture
  // that the luma reads (PlanRowsRead, PlanColumnsRead).
  int plottedRows[16], plottedColumns[16];
  int rowCount = 0, columnCount = 0;
  for (unsigned left = state.rowsRead[1]; left != 0; ++rowCount) {
    plottedRows[rowCount] = std::bit_width(left) - 1;
    left &= ~(1u << plottedRows[rowCount]);
  }
  for (unsigned left = state.columnsRead[1]; left != 0; ++columnCount) {
    plottedColumns[columnCount] = std::bit_width(left) - 1;
    left &= ~(1u << plottedColumns[columnCount]);
  }
  const bool oneChromaShape =
      state.mcuBlocksH[2] == state.mcuBlocksH[3] && state.mcuBlocksV[2] == state.mcuBlocksV[3];
  const ChromaRows pattern = ChromaRowPattern(state);
  if (colour && oneChromaShape && HaveAvx2() && pattern != ChromaRows::kOther &&
      rowCount * columnCount >= kManyPlottedPixels) {
    // The colours first, so that the loop of window calls only loads them:
    // about 25% more pixels per second on photos that fit the window.
    ComputeChromaOffsets(state, 8 * state.mcuBlocksH[2]);
    alignas(16) uint8_t colours[3][256];
    ComputeMcuColours(state, width, pattern == ChromaRows::kHalved, colours);
    for (int i = 0; i < rowCount; ++i) {
      const int y = plottedRows[i];
      for (int j = 0; j < columnCount; ++j) {
        const int x = plottedColumns[j];
        const int p = 16 * x + y;
        PlotPixel(columns[x], rows[y], MakeRgbColor(colours[0][p], colours[1][p], colours[2][p]));
      }
    }
    return;
  }
  for (int i = 0; i < rowCount; ++i) {
    const int y = plottedRows[i];
    const int cbRow = state.chromaRow[0][y];
    const int crRow = state.chromaRow[1][y];
    for (int j = 0; j < columnCount; ++j) {
      const int x = plottedColumns[j];
      const uint8_t* sample = state.McuBuffer[x][y];
      if (colour) {
        const RgbSample rgb =
            YCbCrToRgb(sample[0], state.McuBuffer[state.chromaColumn[0][x]][cbRow][1],
                       state.McuBuffer[state.chromaColumn[1][x]][crRow][2]);
        PlotPixel(columns[x], rows[y], MakeRgbColor(rgb.red, rgb.green, rgb.blue));
      } else {
        PlotPixel(columns[x], rows[y], MakeRgbColor(sample[0], sample[1], sample[2]));
      }
    }
  }
}

// The McuBuffer rows that DrawMcuFast reads for the MCUs of the row at mcuY.
void PlanRowsRead(JpegDecoderState& state, int32_t mcuY) {
  if (!state.plottedPixelsOnly) {
    for (uint16_t& rows : state.rowsRead) rows = 0xFFFF;
    return;
  }
  for (uint16_t& rows : state.rowsRead) rows = 0;
  const int32_t height = std::min<int32_t>(8 * state.mcuBlocksV[1], state.frameHeight - mcuY);
  for (int y = 0; y < height; ++y) {
    if (!state.rowPlotted[mcuY + y]) continue;
    state.rowsRead[1] |= static_cast<uint16_t>(1 << y);
    state.rowsRead[2] |= static_cast<uint16_t>(1 << state.chromaRow[0][y]);
    state.rowsRead[3] |= static_cast<uint16_t>(1 << state.chromaRow[1][y]);
  }
  // The vector colours read every row of an MCU; what they make of the rows
  // that are not plotted does not matter.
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

// A picture larger than the window puts several columns (and rows) on one
// window column. An MCU is drawn from its last row and column back, with no
// other operation in between, so of the columns of one MCU that land on the
// same window column only the first one's pixels remain once the MCU is done;
// a column outside the window leaves nothing. Plotting only the others gives
// the same page after every MCU. `windowSize` 0 plots every column, as when
// the window's calls are traced.
void PlanCoveredPixels(const int16_t* positions, int32_t count, int32_t mcuSize, int32_t windowSize,
                       bool* plotted) {
  for (int32_t i = 0; i < count; ++i) {
    bool plot = windowSize == 0 || (positions[i] >= 0 && positions[i] < windowSize);
    for (int32_t j = i - i % mcuSize; plot && windowSize != 0 && j < i; ++j)
      plot = positions[j] != positions[i];
    plotted[i] = plot;
  }
}

void PrepareFastPaths(JpegDecoderState& state) {
  BuildHuffmanLookups(state);
  BuildReconstructionTables(state);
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
  state.plottedPixelsOnly = DrawsPlottedPixelsOnly(state);
  const bool all = GraphTracing();
  PlanCoveredPixels(state.columnPositions, state.frameWidth, 8 * state.mcuBlocksH[1],
                    all ? 0 : GraphMaxX() + 1, state.columnPlotted);
  PlanCoveredPixels(state.rowPositions, state.frameHeight, 8 * state.mcuBlocksV[1],
                    all ? 0 : GraphMaxY() + 1, state.rowPlotted);
}

// The McuBuffer columns that DrawMcuFast reads for the MCU at mcuX.
void PlanColumnsRead(JpegDecoderState& state, int32_t mcuX) {
  if (!state.plottedPixelsOnly) return;
  for (uint16_t& columns : state.columnsRead) columns = 0;
  const int32_t width = std::min<int32_t>(8 * state.mcuBlocksH[1], state.frameWidth - mcuX);
  for (int x = 0; x < width; ++x) {
    if (!state.columnPlotted[mcuX + x]) continue;
    state.columnsRead[1] |= static_cast<uint16_t>(1 << x);
    state.columnsRead[2] |= static_cast<uint16_t>(1 << state.chromaColumn[0][x]);
    state.columnsRead[3] |= static_cast<uint16_t>(1 << state.chromaColumn[1][x]);
  }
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
  // A scan has at most three components (there are three DC predictors).
  // The frame's count stands when no scan header came (the image ended
  // first, and data follows); a fourth frame component is not decoded.
  if (state.componentCount > 3) state.componentCount = 3;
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
    if (!state.plainPaths) PlanRowsRead(state, mcuY);
    int32_t mcuX = 0;
    for (;;) {
      if (!state.plainPaths) PlanColumnsRead(state, mcuX);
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
