// A decoder state reading a test file, for tests of the decoder's inner
// procedures.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "jpeg/jpeg_draw.h"
#include "jpeg/jpeg_huffman.h"
#include "jpeg/jpeg_reconstruct.h"
#include "jpeg/jpeg_scan.h"
#include "jpeg/jpeg_segments.h"
#include "jpeg/jpeg_state.h"
#include "jpeg/jpeg_stream.h"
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
