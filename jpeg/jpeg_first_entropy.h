// Entropy decoding on the first-scan path: the data of the stream read with
// the scan's table numbers, symbol and value from the look-ups of
// jpeg_huffman through a view of the bits ahead, and the scan's DC
// predictors, which a restart marker met in the data resets.
#pragma once

#include <cstdint>

#include "jpeg/jpeg_huffman.h"
#include "jpeg/jpeg_state.h"

// The next n bits as a signed value (Extend).
int32_t ReceiveExtend(JpegStream& stream, JpegScan& scan, uint8_t n);

// The bits of the entropy-coded data that the fast decoding of a run of
// blocks looks at: up to 64 bits peeked from the reader (count), of which the
// first `used` are decoded but not yet taken. The reader itself stays where
// the last look left it; TakeBlockBits brings it up to date (and empties the
// view), which must come before anything else reads it: a restart interval's
// end, the end of the run.
struct BlockBits {
  // The bits past the first `used`, left-aligned: shifted as they are
  // decoded, so that the next look-up needs no shift by `used` first.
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
// The coefficients of the next block of scan component k (1-3), on a view
// kept from one block to the next, with
// the look-ups of the scan's tables: one look at the reader serves several
// blocks of a photo.
bool DecodeBlockInView(JpegStream& stream, JpegScan& scan, const HuffmanLookup (&lookups)[2][4],
                       int k, BlockCoefficients& coefficients, BlockBits& view);
// The same with the AC coefficients as 16-bit numbers (which they fit) into
// ac[1-63] (16-byte aligned; ac[0] is zero) and the DC coefficient into *dc.
bool DecodeBlockInViewAs16Bits(JpegStream& stream, JpegScan& scan,
                               const HuffmanLookup (&lookups)[2][4], int k, int16_t (&ac)[64],
                               int32_t* dc, BlockBits& view);

uint16_t DecodeHuffmanSymbolFast(JpegStream& stream, JpegScan& scan, const HuffmanLookup& lookup);
int32_t ReceiveExtendFast(JpegStream& stream, JpegScan& scan, uint8_t n);
