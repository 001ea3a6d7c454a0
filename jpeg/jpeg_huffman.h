// Huffman coding, for both paths: the tables of DHT segments, the look-ups
// built from them when a scan starts, and the decoding of a symbol, and
// mostly of its value too, with one look-up in the bits ahead.
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "jpeg/jpeg_state.h"

// One table of a DHT segment into huffmanTables: the canonical codes, the
// symbols in file order getting consecutive codes.
void BuildHuffmanTable(JpegStream& stream, JpegTables& tables);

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

// The Huffman tables that the scan's components use, each once: bit
// 4 * class + table (class 0 the DC tables, 1 the AC ones).
inline unsigned TablesOfScan(const JpegScan& scan) {
  unsigned used = 0;
  for (int k = 1; k <= scan.componentCount; ++k)
    used |= 1u << (scan.dcTableOf[k] & 3) | 1u << (4 + (scan.acTableOf[k] & 3));
  return used;
}

// The look-up of one table, for the fast decoding of both paths.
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
