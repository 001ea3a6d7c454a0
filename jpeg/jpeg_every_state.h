// The records of the path of every scan: what the picture is, its
// coefficient store, and the scan under way with its bit reader and its
// arithmetic decoder. Part of the decoder's state (jpeg_state.h).
#pragma once

#include <cstdint>

// Files that the first-scan path does not draw right go through every scan
// into a store of coefficients (progressive files, several scans, other
// sampling factors and colours), or MCU by MCU when their first scan holds
// everything.

enum class JpegCoding : uint8_t { kHuffman, kArithmetic };

// The procedures that decode one block of a scan, one per kind of scan.
enum class JpegScanKind : uint8_t {
  kSequential,  // the whole block at once
  kDcFirst,     // progressive: the DC coefficient's high bits
  kDcRefine,    // and one more of its bits
  kAcFirst,     // a band of AC coefficients, their high bits
  kAcRefine,    // and one more bit of each
};

enum class JpegColourSpace : uint8_t {
  kGrey,
  kYCbCr,
  kRgb,
  kCmyk,          // 0 is no ink
  kInvertedCmyk,  // as Adobe writes it: 255 is no ink
  kYcck,          // Adobe's YCbCr of inverted CMY, with inverted K
};

// The entropy-coded data of a scan, read up to the next marker: unlike
// ReadScanBit this reader stops there, and hands out zero bits past it.
struct JpegBitReader {
  uint64_t bits;   // the next bits, first at the top; zero below `count`
  int32_t count;   // bits of `bits` taken from the data
  uint8_t marker;  // the marker the data ran into; 0 while none was met
  // Bits were taken past the marker (or the end of the file): zeros that
  // stand for data the file does not hold.
  bool dataEnded;
};

// The arithmetic decoder of a scan: its registers and the statistics of the
// tables, each bin a byte (bit 7 the more probable decision, the low bits
// the index of its probability estimate). Started again at every restart.
struct JpegArithmeticDecoding {
  uint32_t codeRegister;         // the data not yet decoded, above the interval's base; 16.16
  uint32_t interval;             // the interval's size, 0x8000-0x10000 between decisions
  int32_t bitsLeft;              // bits of the last byte read not yet shifted up into the top half
  int32_t zerosPastMarker;       // zero bytes taken past the marker that ended the data
  uint8_t dcStatistics[4][64];   // per DC table: 20 conditioned bins, then the magnitudes
  uint8_t acStatistics[4][256];  // per AC table: 3 bins per coefficient, then the magnitudes
  // Of scan component k: the first of the DC bins the last difference chose.
  uint8_t dcContext[5];
  uint8_t fixedBin;  // the even-odds bin of signs and correction bits; never adapts
};

// The progress of a coefficient that no scan has brought bits of yet.
constexpr uint8_t kNotCoded = 0xFF;

// What a frame component is in the whole picture.
struct JpegPictureComponent {
  uint8_t h;             // sampling factors, 1-4 (1x1 for the one component of a
  uint8_t v;             // greyscale frame, whose scan is one block per MCU)
  int32_t blocksAcross;  // blocks of whole MCUs
  int32_t blocksDown;
  int32_t scanBlocksAcross;  // blocks of a scan of this component alone,
  int32_t scanBlocksDown;    // which covers only the picture's samples
  // The quantisation table as it was when the component's first scan
  // started: later DQT segments do not change coefficients already read.
  bool quantLatched;
  uint16_t quant[64];
  // Per zigzag position: the low bit position of the last scan that brought
  // bits of the coefficient, kNotCoded before any.
  uint8_t coefficientBits[64];
  // The plane column and row that MCU pixel x, y takes its sample from.
  uint8_t sampleColumn[32];
  uint8_t sampleRow[32];
};

enum class JpegStoreMode : uint8_t {
  kNone,
  kOneMcu,  // the first scan holds every component: one MCU at a time
  kWhole,   // every block of the picture
  // A picture whose whole store would pass its bound: only the blocks that
  // hold pixels the window keeps, and for the others which of their
  // coefficients are not zero (what refinement scans need).
  kSparse,
};

// The coefficients of every block, 16 bits each in zigzag order, 64 to a
// block: one allocation per picture.
struct JpegCoefficientStore {
  JpegStoreMode mode;
  void* memory;  // the allocation, freed at the end of the call
  int64_t bytes;
  int16_t* blocks;
  uint64_t* nonZero;  // kSparse, progressive: a bit per coefficient of every block
  // Per component: the first block of its grid, and blocks per row.
  int64_t firstBlock[5];
  int32_t blocksPerRow[5];
  // kSparse: the kept column (row) of each block column (row), -1 for none.
  int32_t* keptColumn[5];
  int32_t* keptRow[5];
  int64_t firstMask[5];  // kSparse: the first mask of each component
  // kOneMcu: the blocks of one MCU, component after component.
  alignas(32) int16_t mcuBlocks[64][64];
  // A block for one that the store does not keep.
  alignas(32) int16_t spareBlock[64];
};

// The scan under way.
struct JpegScanDecoding {
  JpegScanKind kind;
  uint8_t componentCount;
  uint8_t component[5];  // the frame component of scan component k
  uint8_t dcTable[5];
  uint8_t acTable[5];
  uint8_t spectralStart;
  uint8_t spectralEnd;
  uint8_t approximationLow;
  int32_t dcPredictor[5];
  uint32_t endOfBandRun;  // blocks left without coefficients in this band
  uint16_t restartInterval;
  uint16_t mcusToRestart;
  uint8_t nextRestart;  // 0-7, the number of the restart marker due
  JpegBitReader reader;
  JpegArithmeticDecoding arithmetic;
};

struct JpegPicture {
  JpegCoding coding;
  bool progressive;
  JpegColourSpace colour;
  uint8_t componentCount;
  uint8_t maxH;
  uint8_t maxV;
  int32_t mcuWidth;  // pixels
  int32_t mcuHeight;
  int32_t mcusAcross;
  int32_t mcusDown;
  JpegPictureComponent components[5];
  JpegCoefficientStore store;
  JpegScanDecoding scan;
  // MCUs, in the order of the picture, up to the last that holds decoded
  // data: what is drawn.
  int64_t mcusWithData;
  int32_t blocksSincePoll;
  bool keyPressed;    // a key stopped the decoding
  bool scanRejected;  // a scan header made no sense and its data was passed over
  int32_t scansDecoded;
  // Bit x (y) of columnMasks[mx] (rowMasks[my]): whether MCU column (row) x
  // (y) of that MCU column (row) is plotted; from placement.reads.columnPlotted
  // and rowPlotted.
  uint32_t columnMasks[8192];
  uint32_t rowMasks[8192];
  // The samples of the MCU being drawn, one plane per component.
  alignas(32) uint8_t planes[5][32][32];
};
