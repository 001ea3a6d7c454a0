// Huffman tables, the bit reader over the entropy-coded data, and the
// decoding of one block.
//
// Two ways to the same bits: the plain procedures read one bit at a time and
// find a symbol by scanning its table, as the format is usually described; the
// fast ones look ahead at the bytes already in the read buffer and find a
// symbol, and mostly its value too, with one table lookup. Looking ahead never
// goes past a marker or the end of the buffer, so the bytes in view are data
// and stuffed 0xFF 0x00 pairs only, and taking them is stepping over them;
// everything else goes through the plain reader's byte fetch. Both readers
// see restart markers, the end of the file and every byte at the same moment.
#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "jpeg/jpeg_internal.h"
#include "jpeg/jpeg_markers.h"

// --- Table builder -------------------------------------------------------------------

void BuildHuffmanTable(JpegDecoderState& state) {
  const uint8_t t = ReadJpegByte(state);
  const int tableClass = t >> 4;
  const int table = t & 15;
  // A class above 1 or a table number above 3 has no table: its codes are
  // read and dropped.
  const bool kept = tableClass <= 1 && table <= 3;
  for (int length = 1; length <= 16; ++length) state.huffmanCounts[length] = ReadJpegByte(state);
  uint16_t code = 0;
  for (int length = 1; length <= 16; ++length) {
    for (int i = 0; i < state.huffmanCounts[length]; ++i) {
      const uint8_t s = ReadJpegByte(state);
      if (kept) state.huffmanTables[tableClass][table][s] = {static_cast<uint8_t>(length), code};
      ++code;
    }
    code = static_cast<uint16_t>(code << 1);
  }
}

// --- Bit reader -----------------------------------------------------------------------

namespace {

// Takes the next data byte into currentByte: a 0xFF 0x00 pair is one 0xFF,
// fill bytes are skipped, and of any other marker only a restart has an
// effect; the byte after a marker is data, whatever it is.
void FetchScanByte(JpegDecoderState& state) {
  state.currentByte = ReadJpegByte(state);
  if (state.currentByte != kMarkerPrefix) return;
  uint8_t m;
  do m = ReadJpegByte(state);
  while (m == kMarkerPrefix);
  if (IsRestartMarker(m)) state.dcPredictor[1] = state.dcPredictor[2] = state.dcPredictor[3] = 0;
  state.currentByte = m != kStuffedZero ? ReadJpegByte(state) : kMarkerPrefix;
}

}  // namespace

uint8_t ReadScanBit(JpegDecoderState& state) {
  if (state.bitPosition == 0) FetchScanByte(state);
  const uint8_t bit = (state.currentByte >> (7 - state.bitPosition)) & 1;
  state.bitPosition = (state.bitPosition + 1) & 7;
  return bit;
}

void DropRemainingBits(JpegDecoderState& state) {
  state.bitPosition = 0;
}

int32_t ReceiveExtend(JpegDecoderState& state, uint8_t n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = 2 * v + ReadScanBit(state);
  if (n >= 1 && (v >> (n - 1)) & 1) return static_cast<int32_t>(v);
  return static_cast<int32_t>(v - (uint32_t{1} << n) + 1);
}

uint16_t DecodeHuffmanSymbol(JpegDecoderState& state, uint8_t tableClass, uint8_t table) {
  const HuffmanEntry* entries = state.huffmanTables[tableClass & 1][table & 3];
  uint32_t code = 0;
  for (int length = 1; length <= 16; ++length) {
    code = 2 * code + ReadScanBit(state);
    for (int s = 0; s < 256; ++s)
      if (entries[s].length == length && entries[s].code == code) return static_cast<uint16_t>(s);
  }
  // No code matched: the raw bits stand for the symbol.
  return static_cast<uint16_t>(code);
}

// --- Fast equivalents ---------------------------------------------------------------

namespace {

// PeekScanBits byte by byte.
__attribute__((noinline)) int PeekScanBitsSlowly(const JpegDecoderState& state, uint64_t* bits,
                                                 bool* plainBytes) {
  if (plainBytes) *plainBytes = false;
  uint64_t value = 0;
  int count = 0;
  if (state.bitPosition != 0) {
    count = 8 - state.bitPosition;
    value = uint64_t{static_cast<uint8_t>(state.currentByte << state.bitPosition)} << 56;
  }
  const uint8_t* buffer = state.readBuffer;
  int32_t i = state.bufferIndex;
  while (count <= 56 && i < state.bufferLength) {
    const uint8_t byte = buffer[i];
    if (byte == kMarkerPrefix) {
      if (i + 1 >= state.bufferLength || buffer[i + 1] != kStuffedZero) break;
      i += 2;
    } else {
      i += 1;
    }
    value |= uint64_t{byte} << (56 - count);
    count += 8;
  }
  *bits = value;
  return count;
}

// Up to 64 bits that follow, left-aligned in the result, without taking them:
// the rest of currentByte, then bytes of the read buffer up to a marker or
// the buffer's end. Returns how many bits *bits holds. *plainBytes, when
// asked for, tells whether none of the bytes in view is 0xFF.
// Seven bytes at once when none of the eight ahead is 0xFF, as in most of the
// data.
inline __attribute__((always_inline)) int PeekScanBits(const JpegDecoderState& state,
                                                       uint64_t* bits, bool* plainBytes = nullptr) {
  const int32_t i = state.bufferIndex;
  if (i + 8 <= state.bufferLength) {
    uint64_t word;
    std::memcpy(&word, state.readBuffer + i, 8);
    word = __builtin_bswap64(word);
    const uint64_t inverted = ~word;
    if (((inverted - 0x0101010101010101u) & ~inverted & 0x8080808080808080u) == 0) {
      const int count = (8 - state.bitPosition) & 7;
      const uint64_t rest =
          count == 0 ? 0
                     : uint64_t{static_cast<uint8_t>(state.currentByte << state.bitPosition)} << 56;
      *bits = rest | (word >> 8 << 8) >> count;
      if (plainBytes) *plainBytes = true;
      return count + 56;
    }
  }
  return PeekScanBitsSlowly(state, bits, plainBytes);
}

// SkipScanBits when none of the bytes to step over is 0xFF.
void SkipPlainScanBits(JpegDecoderState& state, int n) {
  const int left = (8 - state.bitPosition) & 7;
  if (n < left || (n == left && n > 0)) {
    state.bitPosition = static_cast<uint8_t>((state.bitPosition + n) & 7);
    return;
  }
  n -= left;
  const int bytes = (n + 7) / 8;
  if (bytes > 0) state.currentByte = state.readBuffer[state.bufferIndex + bytes - 1];
  state.bufferIndex += bytes;
  state.segmentBytesRead = static_cast<uint16_t>(state.segmentBytesRead + bytes);
  state.bitPosition = static_cast<uint8_t>(n & 7);
}

// Takes n bits that PeekScanBits has shown, fetching bytes as ReadScanBit would.
void SkipScanBits(JpegDecoderState& state, int n) {
  const int left = (8 - state.bitPosition) & 7;
  if (n < left || (n == left && n > 0)) {
    state.bitPosition = static_cast<uint8_t>((state.bitPosition + n) & 7);
    return;
  }
  n -= left;
  // The bytes in view are data bytes and 0xFF 0x00 pairs only, so fetching
  // them comes down to stepping over them.
  const uint8_t* buffer = state.readBuffer;
  int32_t i = state.bufferIndex;
  uint8_t byte = state.currentByte;
  for (int bytes = (n + 7) / 8; bytes > 0; --bytes) {
    byte = buffer[i];
    i += byte == kMarkerPrefix ? 2 : 1;
  }
  state.segmentBytesRead = static_cast<uint16_t>(state.segmentBytesRead + (i - state.bufferIndex));
  state.bufferIndex = i;
  state.currentByte = byte;
  state.bitPosition = static_cast<uint8_t>(n & 7);
}

int32_t Extend(uint32_t v, int n) {
  if (n >= 1 && (v >> (n - 1)) & 1) return static_cast<int32_t>(v);
  return static_cast<int32_t>(v - (uint32_t{1} << n) + 1);
}

// The symbol whose code has this length and value, or -1.
int FindHuffmanCode(const HuffmanLookup& lookup, int length, uint32_t code) {
  if (length <= kLookaheadBits) {
    const uint16_t entry = lookup.shortCodes[code << (kLookaheadBits - length)];
    return entry >> 8 == length ? entry & 0xFF : -1;
  }
  const uint16_t* first = lookup.longCodes + lookup.firstLong[length - 10];
  const uint16_t* last = lookup.longCodes + lookup.firstLong[length - 9];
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
  for (int length = 10; length <= 16; ++length) {
    lookup.firstLong[length - 10] = static_cast<uint16_t>(count);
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
  lookup.firstLong[7] = static_cast<uint16_t>(count);
}

}  // namespace

void BuildHuffmanLookups(JpegDecoderState& state) {
  for (int tableClass = 0; tableClass < 2; ++tableClass)
    for (int table = 0; table < 4; ++table)
      BuildHuffmanLookup(state.huffmanTables[tableClass][table],
                         state.huffmanLookups[tableClass][table]);
}

uint16_t DecodeHuffmanSymbolFast(JpegDecoderState& state, uint8_t tableClass, uint8_t table) {
  const HuffmanLookup& lookup = state.huffmanLookups[tableClass & 1][table & 3];
  uint64_t bits;
  const int count = PeekScanBits(state, &bits);
  if (count >= 16) {
    const uint16_t entry = lookup.shortCodes[bits >> (64 - kLookaheadBits)];
    if (entry != 0) {
      SkipScanBits(state, entry >> 8);
      return entry & 0xFF;
    }
    for (int length = kLookaheadBits + 1; length <= 16; ++length) {
      const int s = FindHuffmanCode(lookup, length, static_cast<uint32_t>(bits >> (64 - length)));
      if (s >= 0) {
        SkipScanBits(state, length);
        return static_cast<uint16_t>(s);
      }
    }
    SkipScanBits(state, 16);
    return static_cast<uint16_t>(bits >> 48);
  }
  // Near a marker or the end of the buffer: bit by bit.
  uint32_t code = 0;
  for (int length = 1; length <= 16; ++length) {
    code = 2 * code + ReadScanBit(state);
    const int s = FindHuffmanCode(lookup, length, code);
    if (s >= 0) return static_cast<uint16_t>(s);
  }
  return static_cast<uint16_t>(code);
}

int32_t ReceiveExtendFast(JpegDecoderState& state, uint8_t n) {
  uint64_t bits;
  if (n == 0 || PeekScanBits(state, &bits) < n) return ReceiveExtend(state, n);
  SkipScanBits(state, n);
  return Extend(static_cast<uint32_t>(bits >> (64 - n)), n);
}

namespace {

// A symbol and the value whose size its low nibble gives, with one look ahead
// when the code is short and both are in view (nearly always).
int32_t DecodeCoefficientFast(JpegDecoderState& state, uint8_t tableClass, uint8_t table,
                              uint16_t* symbol) {
  uint64_t bits;
  const int count = PeekScanBits(state, &bits);
  if (count >= 16) {
    const uint16_t entry =
        state.huffmanLookups[tableClass & 1][table & 3].shortCodes[bits >> (64 - kLookaheadBits)];
    if (entry != 0) {
      const int length = entry >> 8;
      const int size = entry & 15;
      *symbol = entry & 0xFF;
      if (length + size > count) {
        SkipScanBits(state, length);
        return ReceiveExtendFast(state, static_cast<uint8_t>(size));
      }
      SkipScanBits(state, length + size);
      return size == 0 ? 0 : Extend(static_cast<uint32_t>(bits << length >> (64 - size)), size);
    }
  }
  *symbol = DecodeHuffmanSymbolFast(state, tableClass, table);
  return ReceiveExtendFast(state, *symbol % 16);
}

// The most bits one coefficient takes: a 16-bit code and 15 value bits.
constexpr int kMostCoefficientBits = 31;

// The bits of one block in view at once: up to 64 peeked bits, of which the
// first `used` are decoded but not yet taken from the reader.
struct BlockBits {
  uint64_t bits;
  int count;
  int used;
  bool plainBytes;  // no 0xFF among the bytes in view
};

// Takes the bits decoded from the view.
void TakeBlockBits(JpegDecoderState& state, BlockBits& view) {
  if (view.plainBytes)
    SkipPlainScanBits(state, view.used);
  else
    SkipScanBits(state, view.used);
  view.used = 0;
}

// Takes the decoded bits and peeks again.
void RenewBlockBits(JpegDecoderState& state, BlockBits& view) {
  TakeBlockBits(state, view);
  view.count = PeekScanBits(state, &view.bits, &view.plainBytes);
}

// DecodeCoefficientFast on bits already in view; the caller makes sure that
// kMostCoefficientBits of them are.
inline __attribute__((always_inline)) int32_t DecodeCoefficientInView(const HuffmanLookup& lookup,
                                                                      BlockBits& view,
                                                                      uint16_t* symbol) {
  const uint64_t bits = view.bits << view.used;
  const int index = static_cast<int>(bits >> (64 - kLookaheadBits));
  const uint16_t entry = lookup.shortCodes[index];
  // Code and value in one lookup, as for most coefficients of a photo.
  if (lookup.codeAndValueBits[index] != 0) {
    *symbol = entry & 0xFF;
    view.used += lookup.codeAndValueBits[index];
    return lookup.values[index];
  }
  int length = entry >> 8;
  if (entry != 0) {
    *symbol = entry & 0xFF;
  } else {
    int s = -1;
    for (length = kLookaheadBits + 1; length <= 16; ++length) {
      s = FindHuffmanCode(lookup, length, static_cast<uint32_t>(bits >> (64 - length)));
      if (s >= 0) break;
    }
    // No code matched: the raw 16 bits stand for the symbol.
    if (s < 0) {
      length = 16;
      s = static_cast<int>(bits >> 48);
    }
    *symbol = static_cast<uint16_t>(s);
  }
  const int size = *symbol & 15;
  view.used += length + size;
  return size == 0 ? 0 : Extend(static_cast<uint32_t>(bits << length >> (64 - size)), size);
}

// DecodeCoefficientOfBlock once the view has run short: renews it, and goes
// through the reader itself when that does not give enough bits (near a
// marker or the end of the buffer).
__attribute__((noinline)) int32_t DecodeCoefficientAfterRenewal(JpegDecoderState& state,
                                                                BlockBits& view, uint8_t tableClass,
                                                                uint8_t table, uint16_t* symbol) {
  RenewBlockBits(state, view);
  if (view.count < kMostCoefficientBits) {
    // The reader moves on past what the view holds: the view is emptied.
    view = {};
    return DecodeCoefficientFast(state, tableClass, table, symbol);
  }
  return DecodeCoefficientInView(state.huffmanLookups[tableClass & 1][table & 3], view, symbol);
}

// One coefficient from the view when it holds enough bits, else through
// DecodeCoefficientAfterRenewal.
inline __attribute__((always_inline)) int32_t DecodeCoefficientOfBlock(
    JpegDecoderState& state, BlockBits& view, uint8_t tableClass, uint8_t table, uint16_t* symbol) {
  const HuffmanLookup& lookup = state.huffmanLookups[tableClass & 1][table & 3];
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
  if (inView < kMostCoefficientBits) {
    // Through copies, so that the caller's view and symbol can stay in
    // registers.
    BlockBits copy = view;
    uint16_t copySymbol;
    const int32_t value =
        DecodeCoefficientAfterRenewal(state, copy, tableClass, table, &copySymbol);
    view = copy;
    *symbol = copySymbol;
    return value;
  }
  return DecodeCoefficientInView(lookup, view, symbol);
}

// DecodeBlock through the look-ahead decoding. Bits are taken from the reader
// only before it is used directly and at the end of the block; in between
// nothing else looks at it.
void DecodeBlockFast(JpegDecoderState& state, int k) {
  BlockBits view{0, 0, 0, false};
  uint16_t s;
  const int32_t difference = DecodeCoefficientOfBlock(state, view, 0, state.dcTableOf[k], &s);
  // Sixteen plain stores; left to itself the compiler picks a string
  // instruction that is slow to start for a block this small.
  for (int i = 0; i < 64; i += 4)
    _mm_store_si128(reinterpret_cast<__m128i*>(state.blockCoefficients + i), _mm_setzero_si128());
  state.dcPredictor[k] = static_cast<int32_t>(static_cast<uint32_t>(state.dcPredictor[k]) +
                                              static_cast<uint32_t>(difference));
  state.blockCoefficients[0] = state.dcPredictor[k];
  // Copied, so that the stores below do not make the compiler read it again
  // for every coefficient.
  const uint8_t acTable = state.acTableOf[k];
  int32_t* coefficients = state.blockCoefficients;
  for (int i = 1; i < 64;) {
    uint16_t rs;
    const int32_t value = DecodeCoefficientOfBlock(state, view, 1, acTable, &rs);
    if (rs == 0) break;
    i += rs / 16;
    if (i > 63) break;
    coefficients[i] = value;
    ++i;
  }
  TakeBlockBits(state, view);
}

}  // namespace

// --- One block ------------------------------------------------------------------------

void DecodeBlock(JpegDecoderState& state, int k) {
  if (!state.plainPaths) {
    DecodeBlockFast(state, k);
    return;
  }
  const uint16_t s = DecodeHuffmanSymbol(state, 0, state.dcTableOf[k]);
  std::fill(std::begin(state.blockCoefficients), std::end(state.blockCoefficients), 0);
  // The difference is read before the predictor, so a restart marker met
  // while reading it has already reset the predictor. The sum wraps at 32 bits
  // instead of overflowing on damaged data.
  const int32_t difference = ReceiveExtend(state, s % 16);
  state.dcPredictor[k] = static_cast<int32_t>(static_cast<uint32_t>(state.dcPredictor[k]) +
                                              static_cast<uint32_t>(difference));
  state.blockCoefficients[0] = state.dcPredictor[k];
  int i = 1;
  while (i < 64) {
    const uint16_t rs = DecodeHuffmanSymbol(state, 1, state.acTableOf[k]);
    if (rs == 0) break;  // end of block
    i += rs / 16;
    const int32_t value = ReceiveExtend(state, rs % 16);
    // A run past the last coefficient ends the block; its value is dropped.
    if (i > 63) break;
    state.blockCoefficients[i] = value;
    ++i;
  }
}
