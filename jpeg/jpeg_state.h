// The decoder's state: one fixed-size record per DrawJpegFile call, made of
// plain records that follow the file from its bytes to the window. The
// procedures of each stage take it by reference.
//
// Arrays that the format numbers from 1 (components, scan components, code
// lengths) keep an unused entry 0, so that index k is component k.
#pragma once

#include <cstdint>

// 16 KiB takes about 100 read calls for a 1.5 MB photo instead of 1.5 million.
constexpr int32_t kJpegReadBufferSize = 16384;

// The file, read through a buffer, and the bit reader over its entropy-coded
// data. The byte reader, the bit reader and its look-ahead all move these
// fields.
struct JpegStream {
  int file;              // descriptor, -1 when none is open
  int64_t bufferStart;   // file position of readBuffer[0]
  int32_t bufferLength;  // bytes of readBuffer that hold file data
  int32_t bufferIndex;   // readBuffer index of the next byte to read
  // A read has found the end of the file since the flag was last cleared (at
  // the start of each segment and of the scan).
  bool pastEnd;
  uint16_t segmentBytesRead;  // bytes read since the current segment's length field
  uint8_t currentByte;        // the data byte being handed out bit by bit
  uint8_t bitPosition;        // bits of currentByte handed out; 0: the next bit needs a new byte
  uint8_t readBuffer[kJpegReadBufferSize];
};

struct JpegComponent {
  uint8_t h;           // horizontal sampling factor, 1 or 2
  uint8_t v;           // vertical sampling factor, 1 or 2
  uint8_t quantTable;  // 0-3
};

// The frame header.
struct JpegFrame {
  uint16_t frameHeight;
  uint16_t frameWidth;
  uint8_t componentCount;       // 0-4
  JpegComponent components[5];  // in frame header order
};

struct HuffmanEntry {
  uint8_t length;  // 1-16; 0: the symbol has no code
  uint16_t code;
};

// A Huffman table turned around for decoding, built from huffmanTables when
// the scan starts. It answers exactly what DecodeHuffmanSymbol's scan of the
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

// The tables that DQT and DHT segments define, and those the decoder builds
// from them and for the transform.
struct JpegTables {
  uint16_t quantTables[4][64];            // in the file's zigzag order
  uint8_t huffmanCounts[17];              // code-length counts of the table being built
  HuffmanEntry huffmanTables[2][4][256];  // [class][table][symbol]
  HuffmanLookup huffmanLookups[2][4];     // the same, for the fast decoding
  // Built at the start of every call.
  uint8_t ZigzagPosition[64];    // zigzag position of natural index n
  int32_t BasisTable[8][8][64];  // [row][column][natural index]: inverse-DCT weights times 128
};

// The scan header, the restart interval, and what decoding the scan keeps
// from block to block.
struct JpegScan {
  // The frame's count until a scan header replaces it; 0-3 once the scan
  // starts.
  uint8_t componentCount;
  // Huffman table numbers of scan component k, in scan header order.
  uint8_t dcTableOf[5];
  uint8_t acTableOf[5];
  uint16_t restartInterval;  // MCUs; 0 when no DRI segment was read
  int32_t dcPredictor[4];    // running DC value of scan component k
  // Set when the scan starts.
  uint8_t mcuBlocksH[4];  // blocks of scan component k across one MCU
  uint8_t mcuBlocksV[4];  // and down
  uint16_t mcusSinceRestart;
};

// The coefficients of one block in zigzag order (0 is the DC coefficient):
// what entropy decoding hands to reconstruction. An array of them must be
// 32-byte aligned, for the vector loads of the fast reconstruction.
using BlockCoefficients = int32_t[64];

// The MCU under way.
struct JpegMcu {
  alignas(32) BlockCoefficients blockCoefficients;
  // [x][y][byte]: Y, Cb and Cr while the blocks are reconstructed, then red,
  // green and blue. Not cleared between MCUs.
  uint8_t McuBuffer[16][16][3];
};

// Where the picture lands in the window, and which of its pixels the page
// keeps.
struct JpegPlacement {
  // Fit to the window: picture pixel (x, y) lands on window pixel
  // (x drawScale + drawOffsetX, y drawScale + drawOffsetY), truncated.
  double drawScale;
  double drawOffsetX;
  double drawOffsetY;
  // Made when the scan starts, for the fast paths.
  // The window column of each picture column, and the window row of each row.
  int16_t columnPositions[65536];
  int16_t rowPositions[65536];
  // Whether the fast drawing plots the pixels of each picture column, and of
  // each row; see PlanCoveredPixels.
  bool columnPlotted[65536];
  bool rowPlotted[65536];
  // Whether the fast drawing converts and plots only the pixels that the
  // page keeps; see DrawsPlottedPixelsOnly.
  bool plottedPixelsOnly;
  // For the MCU row being decoded, bit r of rowsRead[k]: whether the drawing
  // reads McuBuffer row r of scan component k. The fast reconstruction
  // leaves the other rows unfinished.
  uint16_t rowsRead[4];
  // The same for the columns of the MCU being decoded.
  uint16_t columnsRead[4];
};

// Tables of the fast reconstruction and colour conversion.
struct JpegFastTables {
  int32_t basisByCoefficient[64][64];  // BasisTable[a][b][n] as [n][8a + b]
  // The same as 16-bit numbers, by the zigzag position of n, each row in the
  // order that the paired rows of the vector reconstruction need.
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
};

struct JpegDecoderState {
  // What the call was asked for (DrawJpegFile's arguments): the page the
  // program draws on, whose other page takes the comment, and the options the
  // decoding reads.
  int16_t currentPage;
  bool keepCommentBytes;
  bool plainPaths;
  JpegStream stream;
  JpegFrame frame;
  JpegTables tables;
  JpegScan scan;
  JpegMcu mcu;
  JpegPlacement placement;
  JpegFastTables fast;
};

// The values a call starts from: everything zero, no file, and components
// 1x1 with quantisation table 0 until a frame header describes them.
void StartJpegState(JpegDecoderState& state);
