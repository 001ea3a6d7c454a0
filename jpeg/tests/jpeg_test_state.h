// A decoder state reading a test file, for tests of the decoder's inner
// procedures.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "jpeg/jpeg_first_draw.h"
#include "jpeg/jpeg_first_entropy.h"
#include "jpeg/jpeg_first_scan.h"
#include "jpeg/jpeg_huffman.h"
#include "jpeg/jpeg_reconstruct.h"
#include "jpeg/jpeg_segments.h"
#include "jpeg/jpeg_state.h"
#include "jpeg/jpeg_stream.h"
#include "jpeg/tests/jpeg_plain_stages.h"
#include "jpeg/tests/jpeg_test_file.h"

// The page the tests draw their pictures on, DrawJpegFile's currentPage;
// comments go to page 1.
constexpr int16_t kPicturePage = 0;

// A decoder state with its tables built, reading these bytes from a file.
struct OpenState {
  explicit OpenState(const Bytes& bytes) : state(new JpegDecoderState) {
    StartJpegState(*state);
    BuildBasisTable(state->tables);
    BuildZigzagPosition(state->tables);
    const std::string path = WriteTestFile(bytes);
    EXPECT_TRUE(OpenJpegFile(state->stream, path.c_str())) << path;
  }
  ~OpenState() { CloseJpegFile(state->stream); }
  JpegDecoderState& operator*() { return *state; }
  JpegDecoderState* operator->() { return state.get(); }
  std::unique_ptr<JpegDecoderState> state;
};

// The stage procedures on the records of a whole state, as the tests call
// them.
inline uint8_t ReadScanBit(JpegDecoderState& state) {
  return ReadScanBit(state.stream, state.scan);
}
inline int32_t ReceiveExtend(JpegDecoderState& state, uint8_t n) {
  return ReceiveExtend(state.stream, state.scan, n);
}
inline int32_t ReceiveExtendFast(JpegDecoderState& state, uint8_t n) {
  return ReceiveExtendFast(state.stream, state.scan, n);
}
inline uint16_t DecodeHuffmanSymbol(JpegDecoderState& state, int tableClass, int table) {
  return DecodeHuffmanSymbol(state.stream, state.scan,
                             state.tables.huffmanTables[tableClass & 1][table & 3]);
}
inline uint16_t DecodeHuffmanSymbolFast(JpegDecoderState& state, int tableClass, int table) {
  return DecodeHuffmanSymbolFast(state.stream, state.scan,
                                 state.tables.huffmanLookups[tableClass & 1][table & 3]);
}
// With the plain stages when the state has them, else the fast way.
inline bool DecodeBlock(JpegDecoderState& state, int k, BlockCoefficients& coefficients) {
  return state.plain
             ? DecodeBlockPlainly(state.stream, state.scan, state.tables, k, coefficients)
             : DecodeBlockThroughView(state.stream, state.scan, state.tables, k, coefficients);
}
inline const uint16_t* QuantOf(const JpegDecoderState& state, int k) {
  return state.tables.quantTables[state.frame.limited[k].quantTable];
}
inline void ReconstructBlock(JpegDecoderState& state, const BlockCoefficients& coefficients, int k,
                             int hb, int vb) {
  ReconstructBlock(state.tables, QuantOf(state, k), coefficients, k, hb, vb, state.mcu.McuBuffer);
}
inline void ReconstructBlockFast(JpegDecoderState& state, const BlockCoefficients& coefficients,
                                 int k, int hb, int vb, bool onlyDc) {
  ReconstructBlockFast(
      state.fast, QuantOf(state, k), coefficients, onlyDc,
      BlockOfMcu(state.placement.rowsRead, state.placement.column->columnsRead, k, hb, vb),
      state.mcu.McuBuffer);
}
