// Huffman tables and their look-ups.
#include "jpeg/jpeg_huffman.h"

#include <algorithm>
#include <iterator>

#include "jpeg/jpeg_stream.h"

// --- Table builder ------------------------------------------------------------------

void BuildHuffmanTable(JpegStream& stream, JpegTables& tables) {
  const uint8_t t = ReadJpegByte(stream);
  const int tableClass = t >> 4;
  const int table = t & 15;
  // A class above 1 or a table number above 3 has no table: its codes are
  // read and dropped.
  const bool kept = tableClass <= 1 && table <= 3;
  // The masks keep the index in range even for a table that isn't kept; `definition` then refers
  // to some other table and must not be written.
  HuffmanDefinition& definition = tables.huffmanDefinitions[tableClass & 1][table & 3];
  if (kept) {
    tables.lookupStale[tableClass][table] = true;
    // Only the definition starts empty. The entries in huffmanTables stay, so a symbol this
    // segment doesn't list keeps its code from an earlier one.
    definition = {};
  }
  for (int length = 1; length <= 16; ++length) tables.huffmanCounts[length] = ReadJpegByte(stream);
  uint16_t code = 0;
  int symbols = 0;
  for (int length = 1; length <= 16; ++length) {
    for (int i = 0; i < tables.huffmanCounts[length]; ++i) {
      const uint8_t s = ReadJpegByte(stream);
      if (kept) tables.huffmanTables[tableClass][table][s] = {static_cast<uint8_t>(length), code};
      // A table has at most 256 codes; further ones have no symbol to give.
      if (kept && symbols < 256) {
        definition.symbols[symbols++] = s;
        ++definition.counts[length];
      }
      ++code;
    }
    // With no codes of length 1 and two of length 2, those get 00 and 01; code is then 2, and the
    // shift makes the first code of length 3 100.
    code = static_cast<uint16_t>(code << 1);
  }
}

// --- Fast look-ups ------------------------------------------------------------------

int FindHuffmanCode(const HuffmanLookup& lookup, int length, uint32_t code) {
  if (length <= kLookaheadBits) {
    // An entry names the shortest code its index starts with, so a different length there means
    // that this code isn't in the table. An empty entry has length 0 and never matches.
    const uint16_t entry = lookup.shortCodes[code << (kLookaheadBits - length)];
    return entry >> 8 == length ? entry & 0xFF : -1;
  }
  const uint16_t* first = lookup.longCodes + lookup.firstLong[length - kFirstLongLength];
  const uint16_t* last = lookup.longCodes + lookup.firstLong[length - kFirstLongLength + 1];
  // The binary search relies on the ascending order of codes within one length that
  // BuildHuffmanLookup keeps.
  const uint16_t* found = std::lower_bound(first, last, code);
  return found != last && *found == code ? lookup.longSymbols[found - lookup.longCodes] : -1;
}

void BuildHuffmanLookup(const HuffmanEntry* entries, HuffmanLookup& lookup) {
  // Zero marks a free entry below, so patterns left from an earlier build would block the new
  // codes.
  std::fill(std::begin(lookup.shortCodes), std::end(lookup.shortCodes), 0);
  // Shorter codes first, lower symbols first: the first to claim a bit
  // pattern is the one the symbol scan would find.
  for (int length = 1; length <= kLookaheadBits; ++length) {
    const int spread = 1 << (kLookaheadBits - length);
    for (int s = 0; s < 256; ++s) {
      // A code too large for its length would index past the end of shortCodes.
      if (entries[s].length != length || entries[s].code >> length != 0) continue;
      // With 11 look-ahead bits, code 101 of length 3 fills the 256 entries from 1280 to 1535.
      const int first = entries[s].code << (kLookaheadBits - length);
      for (int i = first; i < first + spread; ++i)
        if (lookup.shortCodes[i] == 0)
          lookup.shortCodes[i] = static_cast<uint16_t>(length << 8 | s);
    }
  }
  for (int i = 0; i < (1 << kLookaheadBits); ++i) {
    const int length = lookup.shortCodes[i] >> 8;
    const int size = lookup.shortCodes[i] & 15;
    const bool fits = length != 0 && length + size <= kLookaheadBits;
    // 0 sends DecodeCoefficientBits to the separate steps for code and value.
    lookup.codeAndValueBits[i] = static_cast<uint8_t>(fits ? length + size : 0);
    lookup.values[i] = 0;
    if (fits && size > 0) {
      // For length 3, size 2 and 11 bits the shift is 6; value bits 01 then give Extend(1, 2) =
      // -2.
      const uint32_t valueBits = (i >> (kLookaheadBits - length - size)) & ((1u << size) - 1);
      lookup.values[i] = static_cast<int16_t>(Extend(valueBits, size));
    }
  }
  int count = 0;
  for (int length = kFirstLongLength; length <= 16; ++length) {
    lookup.firstLong[length - kFirstLongLength] = static_cast<uint16_t>(count);
    const int start = count;
    for (int s = 0; s < 256; ++s) {
      if (entries[s].length != length) continue;
      // Insertion by code; a code already present keeps its lower symbol.
      const uint16_t code = entries[s].code;
      // The search begins at this length's own run, leaving the shorter codes before it in place.
      int at = start;
      while (at < count && lookup.longCodes[at] < code) ++at;
      if (at < count && lookup.longCodes[at] == code) continue;
      for (int j = count; j > at; --j) {
        lookup.longCodes[j] = lookup.longCodes[j - 1];
        lookup.longSymbols[j] = lookup.longSymbols[j - 1];
      }
      lookup.longCodes[at] = code;
      lookup.longSymbols[at] = static_cast<uint8_t>(s);
      ++count;
    }
  }
  // Closes the run of 16-bit codes, whose end FindHuffmanCode reads like that of any other length.
  lookup.firstLong[kLongCodeBits] = static_cast<uint16_t>(count);
  // The second level: each code spread over the entries that it starts,
  // shorter codes first, as the search finds them. (A code too large for
  // its length matches nothing.)
  std::fill(std::begin(lookup.longTableOf), std::end(lookup.longTableOf), 0);
  int tables = 0;
  for (int length = kFirstLongLength; length <= 16; ++length)
    for (int i = lookup.firstLong[length - kFirstLongLength];
         i < lookup.firstLong[length - kFirstLongLength + 1]; ++i) {
      const uint32_t code = lookup.longCodes[i];
      const uint32_t prefix = code >> (length - kLookaheadBits);
      // The length test must come first: it keeps prefix within shortCodes. A prefix that a short
      // code already claims is answered there and never gets to the second level.
      if (code >> length != 0 || lookup.shortCodes[prefix] != 0) continue;
      if (lookup.longTableOf[prefix] == 0) {
        // Once the tables run out, a new prefix keeps 0 in longTableOf, and FindLongCode searches
        // length by length instead.
        if (tables == kLongTables) continue;
        lookup.longTableOf[prefix] = static_cast<uint8_t>(++tables);
        std::fill(std::begin(lookup.longTables[tables - 1]),
                  std::end(lookup.longTables[tables - 1]), 0);
      }
      uint16_t* entries = lookup.longTables[lookup.longTableOf[prefix] - 1];
      // With 11 look-ahead bits, 5 remain: a 13-bit code ending in 01 after its prefix starts at
      // 01000 and fills entries 8 to 15.
      const int first = static_cast<int>(code << (16 - length)) & ((1 << kLongCodeBits) - 1);
      for (int next = first; next < first + (1 << (16 - length)); ++next)
        if (entries[next] == 0)
          entries[next] = static_cast<uint16_t>(length << 8 | lookup.longSymbols[i]);
    }
}

void BuildHuffmanLookupOfDefinition(const HuffmanDefinition& definition, HuffmanLookup& lookup) {
  // Starting from no codes leaves out whatever earlier definitions put into huffmanTables. The
  // numbering must match BuildHuffmanTable's, which also caps the symbols at 256.
  HuffmanEntry entries[256] = {};
  uint16_t code = 0;
  int i = 0;
  for (int length = 1; length <= 16; ++length) {
    for (int n = 0; n < definition.counts[length]; ++n)
      entries[definition.symbols[i++]] = {static_cast<uint8_t>(length), code++};
    code = static_cast<uint16_t>(code << 1);
  }
  BuildHuffmanLookup(entries, lookup);
}
