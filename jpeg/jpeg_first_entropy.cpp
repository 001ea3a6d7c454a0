// The first-scan path's symbols, values and blocks, from the stream and
// through a view of the bits ahead.
#include "jpeg/jpeg_first_entropy.h"

#include "jpeg/jpeg_stream.h"

// --- Symbols and values -------------------------------------------------------------

int32_t ReceiveExtend(JpegStream& stream, JpegScan& scan, uint8_t n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = 2 * v + ReadScanBit(stream, scan);
  return Extend(v, n);
}

// --- Fast symbols and values --------------------------------------------------------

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
      DecodeCoefficientBits<UnmatchedCode::kRawBits>(lookup, view.bits, &used, symbol);
  view.used += used;
  view.bits <<= used;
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
    const int index = static_cast<int>(view.bits >> (64 - kLookaheadBits));
    const int bits = lookup.codeAndValueBits[index];
    if (bits != 0) {
      *symbol = lookup.shortCodes[index] & 0xFF;
      view.used += bits;
      view.bits <<= bits;
      return lookup.values[index];
    }
  }
  if (inView < kMostCoefficientBits) {
    // The usual renewal, in line: mostly no 0xFF among the bytes in view,
    // nor among the next ones.
    if (view.plainBytes)
      SkipPlainScanBits(stream, view.used);
    else
      SkipScanBits(stream, view.used);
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
