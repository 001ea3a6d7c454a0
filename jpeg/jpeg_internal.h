// The decoder's state record and the procedures that work on it, for the
// decoder's own files and its tests. DrawJpegFile (jpeg_decoder.h) is the one
// entry point for programs.
//
// Arrays that the format numbers from 1 (components, scan components, code
// lengths) keep an unused entry 0, so that index k is component k.
#pragma once

#include <cstdint>

#include "jpeg/jpeg_decoder.h"

struct JpegComponent {
  uint8_t h;           // horizontal sampling factor, 1 or 2
  uint8_t v;           // vertical sampling factor, 1 or 2
  uint8_t quantTable;  // 0-3
};

struct HuffmanEntry {
  uint8_t length;  // 1-16; 0: the symbol has no code
  uint16_t code;
};

// The Huffman tables turned around for decoding, built from huffmanTables when
// the scan starts. They answer exactly what DecodeHuffmanSymbol's scan of the
// symbols answers, shortest code first and lowest symbol among equals.
// 11 bits decode code and value in one look-up on photos a little more often
// than 10 (and 10 about 8% faster than 9); 12 gains nothing more.
constexpr int kLookaheadBits = 11;
struct HuffmanLookup {
  // Indexed by the next 11 bits: length << 8 | symbol of the code of at most
  // 11 bits that those bits start with, 0 when there is none.
  uint16_t shortCodes[1 << kLookaheadBits];
  // When the next 11 bits hold both that code and the value bits its size
  // (the low nibble of the symbol) calls for: the two lengths together, and
  // the value. 0 bits when they do not fit.
  uint8_t codeAndValueBits[1 << kLookaheadBits];
  int16_t values[1 << kLookaheadBits];
  // Codes of 10-16 bits (those up to kLookaheadBits unused) sorted by length,
  // then code; one (the lowest symbol) per code. Those of length L are
  // entries firstLong[L - 10] up to firstLong[L - 9] - 1.
  uint16_t firstLong[8];
  uint16_t longCodes[256];
  uint8_t longSymbols[256];
};

// 16 KiB takes about 100 read calls for a 1.5 MB photo instead of 1.5 million.
constexpr int32_t kJpegReadBufferSize = 16384;

struct JpegDecoderState {
  // What the call was asked for (DrawJpegFile's arguments): the page the
  // program draws on, whose other page takes the comment, and the options the
  // decoding reads.
  int16_t currentPage;
  bool keepCommentBytes;
  bool plainPaths;

  // The file and a copy of the part of it around the read position.
  int file;              // descriptor, -1 when none is open
  int64_t bufferStart;   // file position of readBuffer[0]
  int32_t bufferLength;  // bytes of readBuffer that hold file data
  int32_t bufferIndex;   // readBuffer index of the next byte to read
  // A read has found the end of the file since the flag was last cleared (at
  // the start of each segment and of the scan).
  bool pastEnd;
  uint8_t readBuffer[kJpegReadBufferSize];

  uint16_t segmentBytesRead;
  uint16_t frameHeight;
  uint16_t frameWidth;
  uint8_t componentCount;
  JpegComponent components[5];
  uint16_t quantTables[4][64];  // in the file's zigzag order
  uint8_t huffmanCounts[17];
  HuffmanEntry huffmanTables[2][4][256];  // [class][table][symbol]
  uint8_t dcTableOf[5];
  uint8_t acTableOf[5];
  uint16_t restartInterval;
  double drawScale;
  double drawOffsetX;
  double drawOffsetY;
  uint8_t currentByte;
  uint8_t bitPosition;
  int32_t dcPredictor[4];
  alignas(32) int32_t blockCoefficients[64];  // in zigzag order
  uint8_t ZigzagPosition[64];
  int32_t BasisTable[8][8][64];
  uint8_t McuBuffer[16][16][3];  // [x][y][byte]

  // Set when the scan starts.
  uint8_t mcuBlocksH[4];  // blocks of scan component k across one MCU
  uint8_t mcuBlocksV[4];  // and down
  uint16_t mcusSinceRestart;
  HuffmanLookup huffmanLookups[2][4];
  int32_t basisByCoefficient[64][64];  // BasisTable[a][b][n] as [n][8a + b]
  // The same as 16-bit numbers, by the zigzag position of n, each row in the
  // order that ReconstructBlockFast's pairing of rows needs.
  alignas(32) int16_t basisByZigzag[64][64];
  // The same values by pixel: basisByPixel[8a + b] holds the weights of pixel
  // (a, b) for every zigzag position z, z at InterleavedSlot(z).
  alignas(32) int16_t basisByPixel[64][64];
  // The McuBuffer column and row that pixel (x, y) of the MCU takes its Cb
  // ([0]) and Cr ([1]) from.
  uint8_t chromaColumn[2][16];
  uint8_t chromaRow[2][16];
  // The red, green and blue offsets of the chroma at McuBuffer[x][y], as
  // [colour][16x + y], for the MCU being drawn.
  int16_t chromaOffsets[3][256];
  // The window column of each picture column, and the window row of each row.
  int16_t columnPositions[65536];
  int16_t rowPositions[65536];
  // Whether the fast drawing plots the pixels of each picture column, and of
  // each row; see PlanCoveredPixels.
  bool columnPlotted[65536];
  bool rowPlotted[65536];
  // For the MCU row being decoded, bit r of rowsRead[k]: whether the drawing
  // reads McuBuffer row r of scan component k. The fast reconstruction
  // leaves the other rows unfinished.
  uint16_t rowsRead[4];
  // The same for the columns of the MCU being decoded.
  uint16_t columnsRead[4];
  // Whether the fast drawing converts and plots only the pixels that the
  // page keeps; see DrawsPlottedPixelsOnly.
  bool plottedPixelsOnly;
};

// --- State and file -------------------------------------------------------

// The values a call starts from: everything zero, no file, and components
// 1x1 with quantisation table 0 until a frame header describes them.
void StartJpegState(JpegDecoderState& state);
// Opens the file for reading (only the first 255 characters of the name
// count); false when it cannot be opened.
bool OpenJpegFile(JpegDecoderState& state, const char* fileName);
void CloseJpegFile(JpegDecoderState& state);

// Fetches the bytes at readBuffer's end; false at the end of the file or on a
// read error, which counts as the end.
bool RefillJpegBuffer(JpegDecoderState& state);

// The next byte; 0 once the file has ended (and pastEnd is set).
inline uint8_t NextFileByte(JpegDecoderState& state) {
  if (state.bufferIndex >= state.bufferLength && !RefillJpegBuffer(state)) {
    state.pastEnd = true;
    return 0;
  }
  return state.readBuffer[state.bufferIndex++];
}

inline uint8_t ReadJpegByte(JpegDecoderState& state) {
  ++state.segmentBytesRead;
  state.bitPosition = 0;
  return NextFileByte(state);
}

inline uint16_t ReadJpegWord(JpegDecoderState& state) {
  const uint8_t high = NextFileByte(state);
  const uint8_t low = NextFileByte(state);
  state.segmentBytesRead += 2;
  return static_cast<uint16_t>(high << 8 | low);
}

int64_t JpegFilePosition(const JpegDecoderState& state);
void SeekJpegFile(JpegDecoderState& state, int64_t position);
// Whether the read position has reached the end of the file.
bool AtJpegFileEnd(JpegDecoderState& state);

// --- Markers and segments ---------------------------------------------------

// Reads segments up to the first scan header, the end-of-image marker, the
// end of the file or a waiting key.
void RunMarkerLoop(JpegDecoderState& state);
void ReadFrameHeader(JpegDecoderState& state);
void ComputeFitToWindow(JpegDecoderState& state);
// One table of a DQT segment.
void ReadQuantTable(JpegDecoderState& state);
// One table of a DHT segment.
void BuildHuffmanTable(JpegDecoderState& state);
void ReadScanHeader(JpegDecoderState& state);
// A comment segment of this length (the length field included).
void DrawJpegComment(JpegDecoderState& state, int32_t length);

// The window position of picture column x and row y.
int16_t PlaceColumn(const JpegDecoderState& state, int32_t x);
int16_t PlaceRow(const JpegDecoderState& state, int32_t y);

// --- Entropy decoding -------------------------------------------------------

uint8_t ReadScanBit(JpegDecoderState& state);
void DropRemainingBits(JpegDecoderState& state);
int32_t ReceiveExtend(JpegDecoderState& state, uint8_t n);
// The symbol scan of the tables.
uint16_t DecodeHuffmanSymbol(JpegDecoderState& state, uint8_t tableClass, uint8_t table);
// k: scan component 1-3. Reads with the fast equivalents below unless
// plainPaths is set.
void DecodeBlock(JpegDecoderState& state, int k);

// Fast equivalents, valid once BuildHuffmanLookups has run.
void BuildHuffmanLookups(JpegDecoderState& state);
uint16_t DecodeHuffmanSymbolFast(JpegDecoderState& state, uint8_t tableClass, uint8_t table);
int32_t ReceiveExtendFast(JpegDecoderState& state, uint8_t n);

// --- Reconstruction and drawing ---------------------------------------------

void BuildBasisTable(JpegDecoderState& state);
void BuildZigzagPosition(JpegDecoderState& state);
// Every MCU of the scan, until the picture is done, its data has run out or a
// key waits.
void DecodeScan(JpegDecoderState& state);
// k: scan component 1-3; hb, vb: block column and row in the MCU, from 1.
void ReconstructBlock(JpegDecoderState& state, int k, int hb, int vb);
// The tables of ReconstructBlockFast, from BasisTable and ZigzagPosition.
void BuildReconstructionTables(JpegDecoderState& state);
// The same, skipping zero coefficients; valid once BuildReconstructionTables
// has run.
void ReconstructBlockFast(JpegDecoderState& state, int k, int hb, int vb);
// value / 100, truncated toward zero, for |value| < 32768 (the colour
// conversion's sums stay within 22656): 5243 / 2^19 exceeds 1/100 by 2.3e-7,
// which adds under 0.008 to a quotient whose fraction is at most 0.99.
// Unlike the division, it vectorises with 32-bit lanes.
inline int32_t DivideBy100(int32_t value) {
  const int32_t magnitude = value < 0 ? -value : value;
  const int32_t quotient = (magnitude * 5243) >> 19;
  return value < 0 ? -quotient : quotient;
}
// The red, green and blue offsets that the chroma samples at McuBuffer[x][y]
// add to a pixel's Y (the green one subtracted), as chromaOffsets[][16x + y],
// for the first `columns` columns: YCbCrToRgb split in two.
void ComputeChromaOffsets(JpegDecoderState& state, int columns);
// Places pixels through the tables DecodeScan makes, unless plainPaths is set.
void DrawMcu(JpegDecoderState& state, int32_t mcuX, int32_t mcuY);

struct RgbSample {
  uint8_t red;
  uint8_t green;
  uint8_t blue;
};

// Integer arithmetic with divisions by 100 that truncate toward zero, each
// channel then clamped.
inline RgbSample YCbCrToRgb(int y, int cb, int cr) {
  auto clamp = [](int value) {
    return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
  };
  return {clamp(y + 140 * (cr - 128) / 100), clamp(y - (34 * (cb - 128) + 71 * (cr - 128)) / 100),
          clamp(y + 177 * (cb - 128) / 100)};
}
