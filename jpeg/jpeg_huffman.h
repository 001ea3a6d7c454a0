// Entropy decoding: the Huffman tables of DHT segments, the decoding of one
// symbol and of the value bits that follow it, and of one block's
// coefficients with its DC prediction. A symbol, and mostly its value too, is
// found with one look-up in tables built when the scan starts.
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "jpeg/jpeg_state.h"

// One table of a DHT segment into huffmanTables: the canonical codes, the
// symbols in file order getting consecutive codes.
void BuildHuffmanTable(JpegDecoderState& state);

// The signed value of n value bits v: with the top bit clear they stand for
// the negative values from -(2^n - 1) to -(2^(n-1)).
inline int32_t Extend(uint32_t v, int n) {
  if (n >= 1 && (v >> (n - 1)) & 1) return static_cast<int32_t>(v);
  return static_cast<int32_t>(v - (uint32_t{1} << n) + 1);
}

// All 64 coefficients zero (16-byte aligned), with plain vector stores: left
// to itself the compiler picks a string instruction that is slow to start for
// a block this small (even from a loop of vector stores, which it takes for a
// memset).
template <typename Coefficient>
inline void ZeroCoefficients(Coefficient (&coefficients)[64]) {
  constexpr int kPerStore = 16 / sizeof(Coefficient);
#pragma GCC unroll 16
  for (int i = 0; i < 64; i += kPerStore)
    _mm_store_si128(reinterpret_cast<__m128i*>(coefficients + i), _mm_setzero_si128());
}

// The first-scan path's entropy decoding reads the data of the stream with
// the scan's table numbers and moves its DC predictors, which a restart
// marker met in the data resets.

// The next n bits as a signed value (Extend).
int32_t ReceiveExtend(JpegStream& stream, JpegScan& scan, uint8_t n);

// The bits of the entropy-coded data that the fast decoding of a run of
// blocks looks at: up to 64 bits peeked from the reader, of which the first
// `used` are decoded but not yet taken. The reader itself stays where the
// last look left it; TakeBlockBits brings it up to date (and empties the
// view), which must come before anything else reads it: a restart interval's
// end, the end of the run.
struct BlockBits {
  uint64_t bits = 0;
  int count = 0;
  int used = 0;
  bool plainBytes = false;  // no 0xFF among the bytes in view
};
void TakeBlockBits(JpegStream& stream, BlockBits& view);
// After each MCU's blocks: the encoder pads the data to a byte boundary
// before each restart marker. The reader is brought up to date with the
// view first.
void CountRestartInterval(JpegStream& stream, JpegScan& scan, BlockBits& view);
// DecodeBlock's fast form, on a view kept from one block to the next, with
// the look-ups of the scan's tables: one look at the reader serves several
// blocks of a photo.
bool DecodeBlockInView(JpegStream& stream, JpegScan& scan, const HuffmanLookup (&lookups)[2][4],
                       int k, BlockCoefficients& coefficients, BlockBits& view);
// The same with the AC coefficients as 16-bit numbers (which they fit) into
// ac[1-63] (16-byte aligned; ac[0] is zero) and the DC coefficient into *dc.
bool DecodeBlockInViewAs16Bits(JpegStream& stream, JpegScan& scan,
                               const HuffmanLookup (&lookups)[2][4], int k, int16_t (&ac)[64],
                               int32_t* dc, BlockBits& view);

// The look-up of one table, for the fast decoding below.
void BuildHuffmanLookup(const HuffmanEntry* entries, HuffmanLookup& lookup);
// The look-up of a table as its last definition alone gives it.
void BuildHuffmanLookupOfDefinition(const HuffmanDefinition& definition, HuffmanLookup& lookup);
// The symbol whose code has this length (1-16) and value in the look-up, or
// -1.
int FindHuffmanCode(const HuffmanLookup& lookup, int length, uint32_t code);
// The code of kFirstLongLength-16 bits that the 16 bits of `code` start with, as length
// << 8 | symbol; 0 when none matches.
inline uint16_t FindLongCode(const HuffmanLookup& lookup, uint32_t code) {
  const int table = lookup.longTableOf[code >> kLongCodeBits];
  if (table != 0) return lookup.longTables[table - 1][code & ((1 << kLongCodeBits) - 1)];
  for (int length = kFirstLongLength; length <= 16; ++length) {
    const int s = FindHuffmanCode(lookup, length, code >> (16 - length));
    if (s >= 0) return static_cast<uint16_t>(length << 8 | s);
  }
  return 0;
}

// --- One decoder for both paths ----------------------------------------------------

// What bits that match no code of the table stand for. The first-scan path
// takes their 16 bits as the symbol, as a scan of the table's symbols ends;
// the path of every scan takes symbol 0 (an end of block, or no difference).
// Either way the 16 bits are taken.
enum class UnmatchedCode : uint8_t { kRawBits, kZero };

// The symbol of the code of more than kLookaheadBits bits that `bits`
// (left-aligned, 16 of them at least) start with, and its length. Out of
// line: such codes are rare.
template <UnmatchedCode kUnmatched>
__attribute__((noinline)) uint16_t LookUpLongSymbol(const HuffmanLookup& lookup, uint64_t bits,
                                                    int* length) {
  const uint16_t entry = FindLongCode(lookup, static_cast<uint32_t>(bits >> 48));
  if (entry != 0) {
    *length = entry >> 8;
    return entry & 0xFF;
  }
  *length = 16;
  return kUnmatched == UnmatchedCode::kRawBits ? static_cast<uint16_t>(bits >> 48) : 0;
}

// The symbol that `bits` (left-aligned, 16 of them at least) start with, and
// the length of its code.
template <UnmatchedCode kUnmatched>
inline __attribute__((always_inline)) uint16_t LookUpSymbol(const HuffmanLookup& lookup,
                                                            uint64_t bits, int* length) {
  const uint16_t entry = lookup.shortCodes[bits >> (64 - kLookaheadBits)];
  if (entry != 0) {
    *length = entry >> 8;
    return entry & 0xFF;
  }
  return LookUpLongSymbol<kUnmatched>(lookup, bits, length);
}

// The most bits one coefficient takes: a 16-bit code and 15 value bits.
constexpr int kMostCoefficientBits = 31;

// A symbol and the signed value whose size its low nibble gives, from the
// start of `bits` (left-aligned: kMostCoefficientBits of them, zeros past
// the end of the data); *used: how many bits the two take.
template <UnmatchedCode kUnmatched>
inline __attribute__((always_inline)) int32_t DecodeCoefficientBits(const HuffmanLookup& lookup,
                                                                    uint64_t bits, int* used,
                                                                    uint16_t* symbol) {
  const int index = static_cast<int>(bits >> (64 - kLookaheadBits));
  // Code and value in one look-up, as for most coefficients of a photo.
  if (lookup.codeAndValueBits[index] != 0) {
    *symbol = lookup.shortCodes[index] & 0xFF;
    *used = lookup.codeAndValueBits[index];
    return lookup.values[index];
  }
  int length;
  *symbol = LookUpSymbol<kUnmatched>(lookup, bits, &length);
  const int size = *symbol & 15;
  *used = length + size;
  return size == 0 ? 0 : Extend(static_cast<uint32_t>(bits << length >> (64 - size)), size);
}

// --- The first-scan path's symbols and values from the stream ---------------------

uint16_t DecodeHuffmanSymbolFast(JpegStream& stream, JpegScan& scan, const HuffmanLookup& lookup);
int32_t ReceiveExtendFast(JpegStream& stream, JpegScan& scan, uint8_t n);
