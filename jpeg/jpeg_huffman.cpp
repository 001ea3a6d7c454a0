// Huffman tables, their look-ups, symbol and value decoding, and the
// decoding of a run of blocks through a view of the bits ahead.
#include "jpeg/jpeg_huffman.h"

#include <algorithm>
#include <iterator>

#include "jpeg/jpeg_stream.h"

// --- Table builder ------------------------------------------------------------------

void BuildHuffmanTable(JpegDecoderState& state) {
  JpegStream& stream = state.stream;
  JpegTables& tables = state.tables;
  const uint8_t t = ReadJpegByte(stream);
  const int tableClass = t >> 4;
  const int table = t & 15;
  // A class above 1 or a table number above 3 has no table: its codes are
  // read and dropped.
  const bool kept = tableClass <= 1 && table <= 3;
  HuffmanDefinition& definition = tables.huffmanDefinitions[tableClass & 1][table & 3];
  if (kept) {
    tables.lookupStale[tableClass][table] = true;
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
    code = static_cast<uint16_t>(code << 1);
  }
}

// --- Symbols and values -------------------------------------------------------------

int32_t ReceiveExtend(JpegStream& stream, JpegScan& scan, uint8_t n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = 2 * v + ReadScanBit(stream, scan);
  return Extend(v, n);
}

// --- Fast look-ups ------------------------------------------------------------------

int FindHuffmanCode(const HuffmanLookup& lookup, int length, uint32_t code) {
  if (length <= kLookaheadBits) {
    const uint16_t entry = lookup.shortCodes[code << (kLookaheadBits - length)];
    return entry >> 8 == length ? entry & 0xFF : -1;
  }
  const uint16_t* first = lookup.longCodes + lookup.firstLong[length - kFirstLongLength];
  const uint16_t* last = lookup.longCodes + lookup.firstLong[length - kFirstLongLength + 1];
  const uint16_t* found = std::lower_bound(first, last, code);
  return found != last && *found == code ? lookup.longSymbols[found - lookup.longCodes] : -1;
}

void BuildHuffmanLookup(const HuffmanEntry* entries, HuffmanLookup& lookup) {
  std::fill(std::begin(lookup.shortCodes), std::end(lookup.shortCodes), 0);
  // Shorter codes first, lower symbols first: the first to claim a bit
  // pattern is the one the symbol scan would find.
  for (int length = 1; length <= kLookaheadBits; ++length) {
    const int spread = 1 << (kLookaheadBits - length);
    for (int s = 0; s < 256; ++s) {
      if (entries[s].length != length || entries[s].code >> length != 0) continue;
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
    lookup.codeAndValueBits[i] = static_cast<uint8_t>(fits ? length + size : 0);
    lookup.values[i] = 0;
    if (fits && size > 0) {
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
      if (code >> length != 0 || lookup.shortCodes[prefix] != 0) continue;
      if (lookup.longTableOf[prefix] == 0) {
        if (tables == kLongTables) continue;
        lookup.longTableOf[prefix] = static_cast<uint8_t>(++tables);
        std::fill(std::begin(lookup.longTables[tables - 1]),
                  std::end(lookup.longTables[tables - 1]), 0);
      }
      uint16_t* entries = lookup.longTables[lookup.longTableOf[prefix] - 1];
      const int first = static_cast<int>(code << (16 - length)) & ((1 << kLongCodeBits) - 1);
      for (int next = first; next < first + (1 << (16 - length)); ++next)
        if (entries[next] == 0)
          entries[next] = static_cast<uint16_t>(length << 8 | lookup.longSymbols[i]);
    }
}

void BuildHuffmanLookupOfDefinition(const HuffmanDefinition& definition, HuffmanLookup& lookup) {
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

uint16_t DecodeHuffmanSymbolFast(JpegStream& stream, JpegScan& scan, const HuffmanLookup& lookup) {
  uint64_t bits;
  const int count = PeekScanBits(stream, &bits);
  if (count >= 16) {
    int length;
    const uint16_t symbol = LookUpSymbol<UnmatchedCode::kRawBits>(lookup, bits, &length);
    SkipScanBits(stream, length);
    return symbol;
  }
  // Near a marker or the end of the buffer: bit by bit.
  uint32_t code = 0;
  for (int length = 1; length <= 16; ++length) {
    code = 2 * code + ReadScanBit(stream, scan);
    const int s = FindHuffmanCode(lookup, length, code);
    if (s >= 0) return static_cast<uint16_t>(s);
  }
  return static_cast<uint16_t>(code);
}

int32_t ReceiveExtendFast(JpegStream& stream, JpegScan& scan, uint8_t n) {
  uint64_t bits;
  if (n == 0 || PeekScanBits(stream, &bits) < n) return ReceiveExtend(stream, scan, n);
  SkipScanBits(stream, n);
  return Extend(static_cast<uint32_t>(bits >> (64 - n)), n);
}

// --- Fast block decoding ------------------------------------------------------------

namespace {

// A symbol and the value whose size its low nibble gives, with one look ahead
// when the code is short and both are in view (nearly always).
int32_t DecodeCoefficientFast(JpegStream& stream, JpegScan& scan, const HuffmanLookup& lookup,
                              uint16_t* symbol) {
  uint64_t bits;
  const int count = PeekScanBits(stream, &bits);
  if (count >= 16) {
    const uint16_t entry = lookup.shortCodes[bits >> (64 - kLookaheadBits)];
    if (entry != 0) {
      const int length = entry >> 8;
      const int size = entry & 15;
      *symbol = entry & 0xFF;
      if (length + size > count) {
        SkipScanBits(stream, length);
        return ReceiveExtendFast(stream, scan, static_cast<uint8_t>(size));
      }
      SkipScanBits(stream, length + size);
      return size == 0 ? 0 : Extend(static_cast<uint32_t>(bits << length >> (64 - size)), size);
    }
  }
  *symbol = DecodeHuffmanSymbolFast(stream, scan, lookup);
  return ReceiveExtendFast(stream, scan, *symbol % 16);
}

// Takes the decoded bits and peeks again.
void RenewBlockBits(JpegStream& stream, BlockBits& view) {
  TakeBlockBits(stream, view);
  view.count = PeekScanBits(stream, &view.bits, &view.plainBytes);
}

// DecodeCoefficientFast on bits already in view; the caller makes sure that
// kMostCoefficientBits of them are.
inline __attribute__((always_inline)) int32_t DecodeCoefficientInView(const HuffmanLookup& lookup,
                                                                      BlockBits& view,
                                                                      uint16_t* symbol) {
  int used;
  const int32_t value =
      DecodeCoefficientBits<UnmatchedCode::kRawBits>(lookup, view.bits << view.used, &used, symbol);
  view.used += used;
  return value;
}

// DecodeCoefficientOfBlock once the view has run short: renews it, and goes
// through the reader itself when that does not give enough bits (near a
// marker or the end of the buffer).
__attribute__((noinline)) int32_t DecodeCoefficientAfterRenewal(JpegStream& stream, JpegScan& scan,
                                                                const HuffmanLookup& lookup,
                                                                BlockBits& view, uint16_t* symbol) {
  RenewBlockBits(stream, view);
  if (view.count < kMostCoefficientBits) {
    // The reader moves on past what the view holds: the view is emptied.
    view = {};
    return DecodeCoefficientFast(stream, scan, lookup, symbol);
  }
  return DecodeCoefficientInView(lookup, view, symbol);
}

// One coefficient from the view when it holds enough bits, else through
// DecodeCoefficientAfterRenewal.
inline __attribute__((always_inline)) int32_t DecodeCoefficientOfBlock(JpegStream& stream,
                                                                       JpegScan& scan,
                                                                       const HuffmanLookup& lookup,
                                                                       BlockBits& view,
                                                                       uint16_t* symbol) {
  const int inView = view.count - view.used;
  // A code and value that fit the look-ahead need only that many bits.
  if (inView >= kLookaheadBits) {
    const int index = static_cast<int>(view.bits << view.used >> (64 - kLookaheadBits));
    if (lookup.codeAndValueBits[index] != 0) {
      *symbol = lookup.shortCodes[index] & 0xFF;
      view.used += lookup.codeAndValueBits[index];
      return lookup.values[index];
    }
  }
  if (inView < kMostCoefficientBits && view.plainBytes) {
    // The usual renewal, in line: no 0xFF among the bytes in view, and
    // mostly none among the next ones either.
    SkipPlainScanBits(stream, view.used);
    // Through locals: the view's own address never escapes, so that it can
    // stay in registers.
    uint64_t bits;
    bool plainBytes;
    view.count = PeekScanBits(stream, &bits, &plainBytes);
    view.bits = bits;
    view.plainBytes = plainBytes;
    view.used = 0;
    if (view.count >= kMostCoefficientBits) return DecodeCoefficientInView(lookup, view, symbol);
  }
  if (view.count - view.used < kMostCoefficientBits) {
    // Through copies, so that the caller's view and symbol can stay in
    // registers.
    BlockBits copy = view;
    uint16_t copySymbol;
    const int32_t value = DecodeCoefficientAfterRenewal(stream, scan, lookup, copy, &copySymbol);
    view = copy;
    *symbol = copySymbol;
    return value;
  }
  return DecodeCoefficientInView(lookup, view, symbol);
}

}  // namespace

void TakeBlockBits(JpegStream& stream, BlockBits& view) {
  if (view.plainBytes)
    SkipPlainScanBits(stream, view.used);
  else
    SkipScanBits(stream, view.used);
  view = {};
}

void CountRestartInterval(JpegStream& stream, JpegScan& scan, BlockBits& view) {
  if (scan.restartInterval != 0 && ++scan.mcusSinceRestart == scan.restartInterval) {
    TakeBlockBits(stream, view);
    DropRemainingBits(stream);
    scan.mcusSinceRestart = 0;
  }
}

namespace {

// DecodeBlockInView into coefficients of either size: the DC coefficient into
// *dc, the AC ones into coefficients[1-63] (AC values have at most 15 bits,
// so 16-bit numbers hold them), the others zero. Bits are taken from the
// reader only before it is used directly; in between nothing else looks at
// it.
template <typename Coefficient>
bool DecodeCoefficientsInView(JpegStream& stream, JpegScan& scan,
                              const HuffmanLookup (&lookups)[2][4], int k,
                              Coefficient (&coefficients)[64], int32_t* dc,
                              BlockBits& callersView) {
  // A copy, which stays in registers.
  BlockBits view = callersView;
  uint16_t s;
  const int32_t difference =
      DecodeCoefficientOfBlock(stream, scan, lookups[0][scan.dcTableOf[k] & 3], view, &s);
  ZeroCoefficients(coefficients);
  int32_t& predictor = scan.dcPredictor[k];
  predictor =
      static_cast<int32_t>(static_cast<uint32_t>(predictor) + static_cast<uint32_t>(difference));
  *dc = predictor;
  // Looked up once, so that the stores below do not make the compiler read
  // it again for every coefficient.
  const HuffmanLookup& ac = lookups[1][scan.acTableOf[k] & 3];
  int i = 1;
  while (i < 64) {
    uint16_t rs;
    const int32_t value = DecodeCoefficientOfBlock(stream, scan, ac, view, &rs);
    if (rs == 0) break;
    i += rs / 16;
    if (i > 63) break;
    coefficients[i] = static_cast<Coefficient>(value);
    ++i;
  }
  callersView = view;
  // Each coefficient written moves i past it.
  return i == 1;
}

}  // namespace

bool DecodeBlockInView(JpegStream& stream, JpegScan& scan, const HuffmanLookup (&lookups)[2][4],
                       int k, BlockCoefficients& coefficients, BlockBits& view) {
  return DecodeCoefficientsInView(stream, scan, lookups, k, coefficients, &coefficients[0], view);
}

bool DecodeBlockInViewAs16Bits(JpegStream& stream, JpegScan& scan,
                               const HuffmanLookup (&lookups)[2][4], int k, int16_t (&ac)[64],
                               int32_t* dc, BlockBits& view) {
  return DecodeCoefficientsInView(stream, scan, lookups, k, ac, dc, view);
}
