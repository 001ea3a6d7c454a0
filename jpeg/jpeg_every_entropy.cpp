// Huffman decoding of the five kinds of scan into the coefficient store, and
// the sets of procedures by coding.
#include "jpeg/jpeg_every_entropy.h"

#include <emmintrin.h>

#include <bit>
#include <cstring>

#include "jpeg/jpeg_arithmetic.h"
#include "jpeg/jpeg_huffman.h"
#include "jpeg/jpeg_stream.h"

namespace {

// --- Symbols and values ---------------------------------------------------------------

// Each procedure works on a copy of the reader, so that its fields stay in
// registers, and puts it back at the end.

inline int DecodeSymbol(JpegStream& stream, JpegBitReader& reader, const HuffmanLookup& lookup) {
  if (reader.count < 16) FillMarkerBits(stream, reader);
  int length;
  const int symbol = LookUpSymbol<UnmatchedCode::kZero>(lookup, reader.bits, &length);
  TakeMarkerBits(reader, length);
  return symbol;
}

// A symbol and the value whose size its low nibble gives: both in one look-up
// when they are short, as most are.
inline int DecodeSymbolAndValue(JpegStream& stream, JpegBitReader& reader,
                                const HuffmanLookup& lookup, int32_t* value) {
  if (reader.count < 16) FillMarkerBits(stream, reader);
  const uint32_t index = PeekMarkerBits(reader, kLookaheadBits);
  const uint8_t both = lookup.codeAndValueBits[index];
  if (both != 0) {
    TakeMarkerBits(reader, both);
    *value = lookup.values[index];
    return lookup.shortCodes[index] & 0xFF;
  }
  // A long code or a large value: every bit they may take in view first
  // (past a marker the reader shows zeros, and taking them ends the data).
  if (reader.count < kMostCoefficientBits) FillMarkerBits(stream, reader);
  int used;
  uint16_t symbol;
  *value = DecodeCoefficientBits<UnmatchedCode::kZero>(lookup, reader.bits, &used, &symbol);
  TakeMarkerBits(reader, used);
  return symbol;
}

const HuffmanLookup& DcLookup(const JpegDecoderState& state, int k) {
  return state.tables.huffmanLookups[0][state.picture.scan.dcTable[k] & 3];
}

const HuffmanLookup& AcLookup(const JpegDecoderState& state, int k) {
  return state.tables.huffmanLookups[1][state.picture.scan.acTable[k] & 3];
}

// --- The five kinds -------------------------------------------------------------------

void DecodeSequentialBlock(JpegDecoderState& state, int k, int16_t* block) {
  JpegScanDecoding& scan = state.picture.scan;
  JpegBitReader reader = scan.reader;
  const HuffmanLookup& ac = AcLookup(state, k);
  for (int i = 0; i < 64; i += 8)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(block + i), _mm_setzero_si128());
  int32_t difference;
  DecodeSymbolAndValue(state.stream, reader, DcLookup(state, k), &difference);
  block[0] = Coefficient(AddToPredictor(scan.dcPredictor[k], difference));
  for (int i = 1; i < 64;) {
    int32_t value;
    const int rs = DecodeSymbolAndValue(state.stream, reader, ac, &value);
    const int run = rs >> 4;
    if ((rs & 15) == 0) {
      if (run != 15) break;  // end of block
      i += 16;               // sixteen zeros
      continue;
    }
    i += run;
    if (i > 63) break;  // a run past the block: damaged data
    block[i++] = Coefficient(value);
  }
  scan.reader = reader;
}

void DecodeDcFirst(JpegDecoderState& state, int k, int16_t* block) {
  JpegScanDecoding& scan = state.picture.scan;
  int32_t difference;
  DecodeSymbolAndValue(state.stream, scan.reader, DcLookup(state, k), &difference);
  const int32_t value = AddToPredictor(scan.dcPredictor[k], difference);
  block[0] =
      Coefficient(static_cast<int32_t>(static_cast<uint32_t>(value) << scan.approximationLow));
}

void DecodeDcRefine(JpegDecoderState& state, int, int16_t* block) {
  JpegScanDecoding& scan = state.picture.scan;
  if (ReadMarkerBits(state.stream, scan.reader, 1))
    block[0] = Coefficient(block[0] | 1 << scan.approximationLow);
}

void DecodeAcFirst(JpegDecoderState& state, int k, int16_t* block) {
  JpegScanDecoding& scan = state.picture.scan;
  if (scan.endOfBandRun > 0) {
    --scan.endOfBandRun;
    return;
  }
  JpegBitReader reader = scan.reader;
  const HuffmanLookup& ac = AcLookup(state, k);
  const int end = scan.spectralEnd;
  const int low = scan.approximationLow;
  for (int i = scan.spectralStart; i <= end; ++i) {
    int32_t value;
    const int rs = DecodeSymbolAndValue(state.stream, reader, ac, &value);
    const int run = rs >> 4;
    if ((rs & 15) != 0) {
      i += run;
      if (i > end) break;
      block[i] = Coefficient(static_cast<int32_t>(static_cast<uint32_t>(value) << low));
    } else if (run == 15) {
      i += 15;  // sixteen zeros, with the loop's step
    } else {
      // This block and 2^run - 1 + (run more bits) after it end here.
      scan.endOfBandRun = (1u << run) + ReadMarkerBits(state.stream, reader, run) - 1;
      break;
    }
  }
  scan.reader = reader;
}

// The band of coefficients from `first` to `last` (0-63) as bits.
inline uint64_t BandBits(int first, int last) {
  return (~uint64_t{0} >> (63 - last)) & (~uint64_t{0} << first);
}

// One more bit of each coefficient of `bits` (all already not zero), read in
// the order of the coefficients, up to 16 at once: one moves away from zero
// when its bit is set and its magnitude does not have that bit yet.
inline void RefineCoefficients(JpegStream& stream, JpegBitReader& reader, int16_t* block,
                               uint64_t bits, int bit) {
  while (bits != 0) {
    if (reader.count < 16) FillMarkerBits(stream, reader);
    uint32_t corrections = PeekMarkerBits(reader, 16) << 16;
    int n = 0;
    for (; n < 16 && bits != 0; ++n, corrections <<= 1, bits &= bits - 1) {
      // Without branches: the bits are as good as random.
      int16_t& coefficient = block[std::countr_zero(bits)];
      const int grows =
          static_cast<int>(corrections >> 31) & static_cast<int>((coefficient & bit) == 0);
      const int away = coefficient >= 0 ? bit : -bit;
      coefficient = Coefficient(coefficient + (away & -grows));
    }
    TakeMarkerBits(reader, n);
  }
}

void DecodeAcRefine(JpegDecoderState& state, int k, int16_t* block) {
  JpegScanDecoding& scan = state.picture.scan;
  JpegBitReader reader = scan.reader;
  JpegStream& stream = state.stream;
  const HuffmanLookup& ac = AcLookup(state, k);
  const int end = scan.spectralEnd;
  const int bit = 1 << scan.approximationLow;
  int i = scan.spectralStart;
  // The coefficients of the band that are not zero yet. Refining keeps them
  // so, and a new one is placed where the decoding has moved past.
  const uint64_t nonZero = NonZeroCoefficients(block) & BandBits(i, end);
  if (scan.endOfBandRun == 0) {
    for (; i <= end; ++i) {
      const int rs = DecodeSymbol(stream, reader, ac);
      const int run = rs >> 4;
      int value = 0;
      if ((rs & 15) != 0) {
        // A coefficient that was zero becomes +-bit (its size is 1 in a
        // valid file).
        value = ReadMarkerBits(stream, reader, 1) ? bit : -bit;
      } else if (run != 15) {
        scan.endOfBandRun = (1u << run) + ReadMarkerBits(stream, reader, run);
        break;  // the rest of this block is refined as the run's blocks are
      }
      // Past `run` coefficients that are still zero to the new one's place
      // (the end of the band when there are not so many); those that are
      // not zero on the way each take a correction bit.
      uint64_t zeros = ~nonZero & BandBits(i, end);
      for (int r = 0; r < run && zeros != 0; ++r) zeros &= zeros - 1;
      const int place = zeros != 0 ? std::countr_zero(zeros) : end + 1;
      if (place > i)
        RefineCoefficients(stream, reader, block, nonZero & BandBits(i, place - 1), bit);
      i = place;
      if (value != 0 && i <= end) block[i] = Coefficient(value);
    }
  }
  if (scan.endOfBandRun > 0) {
    if (i <= end) RefineCoefficients(stream, reader, block, nonZero & BandBits(i, end), bit);
    --scan.endOfBandRun;
  }
  scan.reader = reader;
}

// --- Scans ----------------------------------------------------------------------------

void RestartHuffmanScan(JpegDecoderState& state) {
  JpegScanDecoding& scan = state.picture.scan;
  for (int32_t& predictor : scan.dcPredictor) predictor = 0;
  scan.endOfBandRun = 0;
}

// The look-ups of the tables the scan uses, where a DHT segment has defined
// them again since they were last built.
void StartHuffmanScan(JpegDecoderState& state) {
  const JpegScanDecoding& scan = state.picture.scan;
  JpegTables& tables = state.tables;
  const bool dc = scan.kind == JpegScanKind::kSequential || scan.kind == JpegScanKind::kDcFirst;
  const bool ac = scan.kind == JpegScanKind::kSequential || scan.kind == JpegScanKind::kAcFirst ||
                  scan.kind == JpegScanKind::kAcRefine;
  for (int k = 1; k <= scan.componentCount; ++k)
    for (int tableClass = 0; tableClass < 2; ++tableClass) {
      if (!(tableClass == 0 ? dc : ac)) continue;
      const int table = (tableClass == 0 ? scan.dcTable[k] : scan.acTable[k]) & 3;
      if (!tables.lookupStale[tableClass][table]) continue;
      BuildHuffmanLookupOfDefinition(tables.huffmanDefinitions[tableClass][table],
                                     tables.huffmanLookups[tableClass][table]);
      tables.lookupStale[tableClass][table] = false;
    }
  RestartHuffmanScan(state);
}

void NoScan(JpegDecoderState&) {}

constexpr JpegEntropyDecoder kHuffmanDecoder = {
    StartHuffmanScan,
    RestartHuffmanScan,
    {DecodeSequentialBlock, DecodeDcFirst, DecodeDcRefine, DecodeAcFirst, DecodeAcRefine}};

// For a coding value that names none.
constexpr JpegEntropyDecoder kNoDecoder = {NoScan, NoScan, {}};

}  // namespace

const JpegEntropyDecoder& EntropyDecoderOf(JpegCoding coding) {
  switch (coding) {
    case JpegCoding::kHuffman:
      return kHuffmanDecoder;
    case JpegCoding::kArithmetic:
      return kArithmeticDecoder;
  }
  return kNoDecoder;
}

// --- Blocks the store does not keep ---------------------------------------------------

uint64_t NonZeroCoefficients(const int16_t* block) {
  uint64_t bits = 0;
  const __m128i zero = _mm_setzero_si128();
  for (int i = 0; i < 64; i += 16) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + i));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + i + 8));
    const __m128i zeros = _mm_packs_epi16(_mm_cmpeq_epi16(low, zero), _mm_cmpeq_epi16(high, zero));
    bits |= uint64_t{~static_cast<uint32_t>(_mm_movemask_epi8(zeros)) & 0xFFFF} << i;
  }
  return bits & ~uint64_t{1};
}

void BlockOfNonZero(uint64_t bits, int16_t* block) {
  std::memset(block, 0, 64 * sizeof *block);
  for (; bits != 0; bits &= bits - 1) block[__builtin_ctzll(bits)] = 1;
}
