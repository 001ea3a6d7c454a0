// Entropy decoding: the Huffman tables of DHT segments, the decoding of one
// symbol and of the value bits that follow it, and of one block's
// coefficients with its DC prediction. The plain procedures scan a table's
// symbols for each code length; the fast ones find a symbol, and mostly its
// value too, with one look-up in tables built when the scan starts.
#pragma once

#include <cstdint>

#include "jpeg/jpeg_state.h"

// One table of a DHT segment into huffmanTables: the canonical codes, the
// symbols in file order getting consecutive codes.
void BuildHuffmanTable(JpegDecoderState& state);

// The next n bits as a signed value: with the top bit clear they stand for
// the negative values from -(2^n - 1) to -(2^(n-1)).
int32_t ReceiveExtend(JpegDecoderState& state, uint8_t n);
// The symbol scan of the tables.
uint16_t DecodeHuffmanSymbol(JpegDecoderState& state, uint8_t tableClass, uint8_t table);

// The coefficients of the next block of scan component k (1-3) into
// `coefficients`. Reads with the fast equivalents below unless plainPaths
// is set.
void DecodeBlock(JpegDecoderState& state, int k, BlockCoefficients& coefficients);

// Fast equivalents, valid once BuildHuffmanLookups has run.
void BuildHuffmanLookups(JpegTables& tables);
uint16_t DecodeHuffmanSymbolFast(JpegDecoderState& state, uint8_t tableClass, uint8_t table);
int32_t ReceiveExtendFast(JpegDecoderState& state, uint8_t n);
