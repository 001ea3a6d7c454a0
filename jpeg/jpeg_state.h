// The decoder's state: one fixed-size record per DrawJpegFile call, made of
// plain records that follow the file from its bytes to the window. The
// procedures of each stage take it by reference.
//
// Arrays that the format numbers from 1 (components, scan components, code
// lengths) keep an unused entry 0, so that index k is component k.
#pragma once

#include <cstdint>

#include "jpeg/jpeg_every_state.h"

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

// A frame component as the frame header gives it: what the path of every
// scan reads.
struct JpegComponent {
  uint8_t id;                // the identifier a scan header selects it by
  uint8_t sampling;          // h << 4 | v
  uint8_t quantTableNumber;  // 0-255
};

// What the first-scan path makes of a frame component: values beyond its
// tables limited to them.
struct JpegLimitedComponent {
  uint8_t h;           // horizontal sampling factor, 1 or 2
  uint8_t v;           // vertical sampling factor, 1 or 2
  uint8_t quantTable;  // 0-3
};

// The frame header.
struct JpegFrame {
  uint8_t frameKind;  // the frame header's marker; 0 until one is read
  uint8_t precision;  // bits per sample
  uint16_t frameHeight;
  uint16_t frameWidth;
  uint8_t componentCount;           // 0-4
  uint8_t declaredComponents;       // as the header gives it, 0-255
  JpegComponent components[5];      // in frame header order
  JpegLimitedComponent limited[5];  // the same, for the first-scan path
};

// What the JFIF and Adobe application segments say about the colours.
struct JpegColourMarkers {
  bool jfif;               // a JFIF segment was read: the colours are YCbCr
  bool adobe;              // an Adobe segment was read
  uint8_t adobeTransform;  // its colour transform: 0 none (RGB, CMYK), 1 YCbCr, 2 YCCK
};

struct HuffmanEntry {
  uint8_t length;  // 1-16; 0: the symbol has no code
  uint16_t code;
};

// A Huffman table turned around for decoding, built from huffmanTables when
// the scan starts. It answers exactly what a scan of the table's symbols
// for each code length answers, shortest code first and lowest symbol among
// equals.
// 11 bits decode code and value in one look-up on photos a little more often
// than 10 (and 10 about 8% faster than 9); 12 gains nothing more.
constexpr int kLookaheadBits = 11;
// Codes longer than that are found in a second step, by the bits they have
// beyond the look-ahead: the longest has 16 bits.
constexpr int kFirstLongLength = kLookaheadBits + 1;
constexpr int kLongCodeBits = 16 - kLookaheadBits;
// A look-up entry keeps a length in its high byte and a symbol in its low
// one; the second step indexes by the bits after the first kLookaheadBits.
static_assert(kLookaheadBits >= 8 && kLookaheadBits < 16);
constexpr int kLongTables = 16;
struct HuffmanLookup {
  // Indexed by the next kLookaheadBits bits: length << 8 | symbol of the code
  // of at most that many bits that those bits start with, 0 when there is
  // none.
  uint16_t shortCodes[1 << kLookaheadBits];
  // When those bits hold both that code and the value bits its size
  // (the low nibble of the symbol) calls for: the two lengths together, and
  // the value. 0 bits when they do not fit.
  uint8_t codeAndValueBits[1 << kLookaheadBits];
  int16_t values[1 << kLookaheadBits];
  // Codes of kFirstLongLength-16 bits sorted by length, then code; one (the
  // lowest symbol) per code. Those of length L are entries
  // firstLong[L - kFirstLongLength] up to firstLong[L - kFirstLongLength + 1] - 1.
  uint16_t firstLong[kLongCodeBits + 1];
  uint16_t longCodes[256];
  uint8_t longSymbols[256];
  // The long codes that start with the kLookaheadBits bits of an index, by
  // the kLongCodeBits bits that follow (length << 8 | symbol, 0 where no code
  // matches, the raw bits then standing for the symbol): table
  // longTableOf[index] - 1 of longTables, for up to kLongTables prefixes.
  // The codes of other prefixes (0) are searched for in longCodes.
  uint8_t longTableOf[1 << kLookaheadBits];
  uint16_t longTables[kLongTables][1 << kLongCodeBits];
};

// A Huffman table as its last DHT segment defined it: the code-length counts
// and the symbols in order.
struct HuffmanDefinition {
  uint8_t counts[17];
  uint8_t symbols[256];
};

// The tables that DQT and DHT segments define, and those the decoder builds
// from them and for the transform.
struct JpegTables {
  uint16_t quantTables[4][64];            // in the file's zigzag order
  uint8_t huffmanCounts[17];              // code-length counts of the table being built
  HuffmanEntry huffmanTables[2][4][256];  // [class][table][symbol]
  // The first-scan path keeps what earlier definitions of a table set and a
  // later one does not replace; the path of every scan decodes each scan with
  // the tables as they were last defined, whole.
  HuffmanDefinition huffmanDefinitions[2][4];
  HuffmanLookup huffmanLookups[2][4];  // the same, for the fast decoding
  // Whether a DHT segment has defined table [class][table] again since its
  // look-up was last built on the path of every scan: the scans of a
  // progressive file often bring their own.
  bool lookupStale[2][4];
  // The conditioning of arithmetic-coded scans (DAC segments): the lower and
  // upper DC thresholds and the AC split of each table.
  uint8_t arithmeticDcLower[4];
  uint8_t arithmeticDcUpper[4];
  uint8_t arithmeticAcSplit[4];
  // Built at the start of every call.
  uint8_t ZigzagPosition[64];    // zigzag position of natural index n
  int32_t BasisTable[8][8][64];  // [row][column][natural index]: inverse-DCT weights times 128
};

// The scan header, the restart interval, and what decoding the scan keeps
// from block to block.
// A scan header as the file gives it.
struct JpegScanHeader {
  uint8_t componentCount;  // 0-255
  uint8_t selectors[5];    // component identifiers of scan components 1-4
  uint8_t tables[5];       // DC table << 4 | AC table, of the same
  uint8_t spectralStart;   // the first and last coefficient of the band, in
  uint8_t spectralEnd;     // zigzag order
  uint8_t approximation;   // successive approximation: high << 4 | low
};

struct JpegScan {
  JpegScanHeader header;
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

// What the fast paths read of the MCUs of one column of MCUs, the same in
// every MCU row.
struct JpegColumnPlan {
  // Bit c of columnsRead[k]: whether the drawing reads McuBuffer column c of
  // scan component k. The fast reconstruction leaves the other columns
  // unfinished.
  uint16_t columnsRead[4];
  // The columns that the fast drawing plots (those the luma reads), from the
  // last back; their window columns, and where their luma, Cb and Cr samples
  // are in McuBuffer: the bytes a column adds.
  uint8_t plottedColumns[16];
  int16_t plottedXs[16];
  int16_t sampleColumnBytes[3][16];
  uint8_t plottedColumnCount;
};
// Every column of every component read (nothing plotted through the plan).
inline constexpr JpegColumnPlan kEveryColumnRead = {
    {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, {}, {}, {}, 0};
// Columns of 8-pixel MCUs up to 8,192 pixels across.
constexpr int kPlannedMcuColumns = 1024;

// Which pixels of the picture the fast drawing plots, made when the scan
// starts: what decides the samples that reconstruction must finish, on
// either core.
struct JpegReadPlan {
  // Whether the fast drawing converts and plots only the pixels that the
  // page keeps; see DrawsPlottedPixelsOnly.
  bool plottedPixelsOnly;
  // Whether it plots the pixels of each picture column, and of each row;
  // see PlanCoveredLines. (16 more columns, so that an MCU's 16 flags can
  // be read at once anywhere.)
  bool columnPlotted[65536 + 16];
  bool rowPlotted[65536];
  // The chroma columns that MCU columns read: for Cb ([0]) and Cr ([1]), the
  // columns of the first ([0]) and second ([1]) eight MCU columns that a set
  // bit selects.
  uint16_t chromaColumnsRead[2][2][256];
};

// Where the picture lands in the window, and which of its pixels the page
// keeps.
struct JpegPlacement {
  // How the picture is turned to stand as it was taken: the orientation tag
  // of its Exif segment (1-8), 0 for none. Only the path of every scan draws
  // pictures turned (2-8).
  uint8_t orientation;
  // Fit to the window: pixel (x, y) of the picture as it is turned lands on
  // window pixel (x drawScale + drawOffsetX, y drawScale + drawOffsetY),
  // truncated.
  double drawScale;
  double drawOffsetX;
  double drawOffsetY;
  // Made when the scan starts, for the fast paths.
  // The window column of each picture column, and the window row of each
  // row; where the orientation swaps the axes, the window row of each column
  // and the window column of each row.
  int16_t columnPositions[65536];
  int16_t rowPositions[65536];
  JpegReadPlan reads;
  // For the MCU row being decoded, bit r of rowsRead[k]: whether the drawing
  // reads McuBuffer row r of scan component k. The fast reconstruction
  // leaves the other rows unfinished.
  uint16_t rowsRead[4];
  // The MCU rows that the fast drawing plots (those the luma reads), from
  // the last back; their window rows, and where their luma, Cb and Cr
  // samples are in McuBuffer: the bytes a row adds.
  uint8_t plottedRows[16];
  uint8_t plottedRowCount;
  int16_t plottedYs[16];
  int16_t sampleRowBytes[3][16];
  // The same for the columns, of each MCU column: made for every one when
  // the scan starts, for pictures of up to kPlannedMcuColumns of them; those
  // of wider ones MCU by MCU, in columnPlans[0]. `column`: the plan of the
  // MCU being decoded (kEveryColumnRead when the fast drawing reads every
  // pixel).
  JpegColumnPlan columnPlans[kPlannedMcuColumns];
  bool columnsPlanned;
  const JpegColumnPlan* column;
};

// Tables of the fast reconstruction and colour conversion.
struct JpegFastTables {
  // BasisTable[a][b][n] as [z][8a + b], z the zigzag position of n.
  int32_t wideBasisByZigzag[64][64];
  // The same as 16-bit numbers, by the zigzag position of n, each row in the
  // order that the paired rows of the vector reconstruction need.
  alignas(64) int16_t basisByZigzag[64][64];
  // The same values by pixel: basisByPixel[8a + b] holds the weights of pixel
  // (a, b) for every zigzag position z, z at InterleavedSlot(z).
  alignas(64) int16_t basisByPixel[64][64];
  // The McuBuffer column and row that pixel (x, y) of the MCU takes its Cb
  // ([0]) and Cr ([1]) from.
  uint8_t chromaColumn[2][16];
  uint8_t chromaRow[2][16];
  // The red, green and blue offsets of the chroma at McuBuffer[x][y], as
  // [colour][16x + y], for the MCU being drawn.
  int16_t chromaOffsets[3][256];
};

struct JpegDecoderState;

// The samples of the MCU under way, McuBuffer.
using McuSamples = uint8_t[16][16][3];

// The plain forms of the stages that have fast ones, as the format describes
// them: the decoding of a block with a scan of each table's symbols, its
// reconstruction sum by sum, an MCU's drawing pixel by pixel with PlotPixel,
// and a stored block's reconstruction. The fast paths must give the same
// samples, pixels and window calls; tests hand these in to check that.
struct JpegPlainStages {
  // The coefficients of the next block of scan component k (1-3); true when
  // no AC coefficient was written.
  bool (*decodeBlock)(JpegStream& stream, JpegScan& scan, const JpegTables& tables, int k,
                      BlockCoefficients& coefficients);
  // Its samples at block column hb and row vb (from 1) of the MCU.
  void (*reconstructBlock)(const JpegTables& tables, const uint16_t* quant,
                           const BlockCoefficients& coefficients, int k, int hb, int vb,
                           McuSamples& samples);
  // Converts and plots every pixel of the MCU at picture position (mcuX, mcuY).
  void (*drawMcu)(JpegDecoderState& state, int32_t mcuX, int32_t mcuY);
  // The selected samples of a block of the coefficient store, into
  // samples[a * stride + b].
  void (*reconstructStoredBlock)(const JpegTables& tables, const int16_t* coefficients,
                                 const uint16_t* quant, unsigned rows, unsigned columns,
                                 uint8_t* samples, int stride);
};

enum : int8_t { kHelperTrialMeasured = 0, kHelperAfterTrial = 1, kAloneAfterTrial = 2 };

struct JpegDecoderState {
  // What the call was asked for (DrawJpegFile's arguments): the page the
  // program draws on, whose other page takes the comment, and the options the
  // decoding reads.
  int16_t currentPage;
  bool keepCommentBytes;
  const JpegPlainStages* plain;  // null: the fast paths
  // The MCU from which the helper decodes, waited for there when it is not
  // awake yet; -1: from the first MCU that finds it awake, and only when it
  // is near (helperWhenAvailable).
  int32_t helperFrom;
  // Tests make the helper late from this MCU on, as a busy machine does when
  // it gives the helper no core: the drawing takes the decoding back. -1:
  // never.
  int32_t helperLateFrom;
  // With helperFrom -1 the drawing measures whether the helper pays: it
  // decodes helperTrialMcus MCUs with it (0: a sixteenth of the scan's), then
  // as many alone, and goes on as was quicker. Tests may choose the verdict
  // instead: kHelperAfterTrial or kAloneAfterTrial.
  int32_t helperTrialMcus;
  int8_t helperTrialVerdict;
  // Tests make the drawing nap whenever it catches up with the helper, where
  // the helper's pace may not call for it.
  bool helperNapsAlways;
  // Tests make the drawing pause for a millisecond every this many MCUs it
  // takes from the helper (0: never), so that the helper fills the ring.
  int32_t drawingPausesEvery;
  // The most the coefficient store may take (kJpegStoreBound; tests lower
  // it to reach the sparse store with small pictures).
  int64_t storeBound;
  JpegStream stream;
  JpegFrame frame;
  JpegColourMarkers colourMarkers;
  JpegTables tables;
  JpegScan scan;
  JpegMcu mcu;
  JpegPlacement placement;
  JpegFastTables fast;
  JpegPicture picture;
};

// The values a call starts from: everything zero, no file, and components
// 1x1 with quantisation table 0 until a frame header describes them.
// zeroed: the state is known to be all zero bytes already.
void StartJpegState(JpegDecoderState& state, bool zeroed = false);
