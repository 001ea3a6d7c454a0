// Entropy decoding on the path of every scan: one procedure per kind of scan
// (the whole block of a sequential scan; the DC and AC bands of a progressive
// one, first and refining), each decoding one block into the coefficient
// store, and the set of them for each coding. Huffman coding has them all;
// the arithmetic procedures take their places in a set of their own.
#pragma once

#include <cstdint>

#include "jpeg/jpeg_state.h"

// Decodes the next block of scan component k (from 1) into `block`: 64
// coefficients in zigzag order, which the progressive kinds add to.
using JpegBlockDecoder = void (*)(JpegDecoderState& state, int k, int16_t* block);

// What a coding brings to the scan loop.
struct JpegEntropyDecoder {
  // At the start of a scan, and after each of its restart markers: the
  // predictors, runs and statistics start again.
  void (*startScan)(JpegDecoderState& state);
  void (*restart)(JpegDecoderState& state);
  // Indexed by JpegScanKind; null for a kind the coding does not decode.
  JpegBlockDecoder blocks[5];
};

// The running DC value, wrapping at 32 bits instead of overflowing on
// damaged data.
inline int32_t AddToPredictor(int32_t& predictor, int32_t difference) {
  predictor =
      static_cast<int32_t>(static_cast<uint32_t>(predictor) + static_cast<uint32_t>(difference));
  return predictor;
}

// Coefficients are kept in 16 bits, as the format's 8-bit samples need;
// damaged data wraps.
inline int16_t Coefficient(int32_t value) {
  return static_cast<int16_t>(value);
}

// The procedures of the file's coding.
const JpegEntropyDecoder& EntropyDecoderOf(JpegCoding coding);

// The zigzag positions whose coefficients are not zero, as bits: what a
// refinement scan needs of a block the store does not keep. Bit 0, the DC
// coefficient, is left out.
uint64_t NonZeroCoefficients(const int16_t* block);
// A block that has coefficients of 1 where the bits say and 0 elsewhere.
void BlockOfNonZero(uint64_t bits, int16_t* block);
