// The plain forms of the decoder's stages, as the format describes them:
// what the fast paths are checked against, sample by sample and call by call.
// Only tests link them; they hand them to DrawJpegFile through
// JpegDrawOptions::plainStages, or call them directly.
#pragma once

#include <cstdint>

#include "jpeg/jpeg_state.h"

// The symbol of the next code, found by scanning the table's entries for
// each code length in turn; when no code matches, the raw 16 bits.
uint16_t DecodeHuffmanSymbol(JpegStream& stream, JpegScan& scan, const HuffmanEntry* entries);

// The coefficients of the next block of scan component k (1-3), symbol by
// symbol. True when no AC coefficient was written (the block ended, or the
// data ran out, right after its DC coefficient): every one of them is zero.
bool DecodeBlockPlainly(JpegStream& stream, JpegScan& scan, const JpegTables& tables, int k,
                        BlockCoefficients& coefficients);
// The same through the fast decoding's view of the bits ahead, brought up
// to date at the end: the fast path one block at a time.
bool DecodeBlockThroughView(JpegStream& stream, JpegScan& scan, const JpegTables& tables, int k,
                            BlockCoefficients& coefficients);

// The samples of a block of scan component k (1-3) at block column hb and
// row vb of the MCU (from 1), every one summed over all 64 coefficients.
void ReconstructBlock(const JpegTables& tables, const uint16_t* quant,
                      const BlockCoefficients& coefficients, int k, int hb, int vb,
                      McuSamples& samples);
// The samples of a stored block that `rows` and `columns` select, summed the
// same way, into samples[a * stride + b].
void ReconstructStoredBlock(const JpegTables& tables, const int16_t* coefficients,
                            const uint16_t* quant, unsigned rows, unsigned columns,
                            uint8_t* samples, int stride);

// Converts the MCU at picture position (mcuX, mcuY) in place, from its last
// row and column back, and plots every pixel of it that lies within the
// picture with MakeRgbColor and PlotPixel.
void DrawMcuPlainly(JpegDecoderState& state, int32_t mcuX, int32_t mcuY);

// The look-ups of all eight tables, for tests that decode without a scan.
void BuildHuffmanLookups(JpegTables& tables);

// All of them, as DrawJpegFile takes them.
extern const JpegPlainStages kJpegPlainStages;
