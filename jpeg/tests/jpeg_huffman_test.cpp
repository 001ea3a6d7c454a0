// Huffman tables, the bit reader with its stuffed bytes and markers,
// ReceiveExtend, symbol decoding and block decoding, and the fast paths
// against the plain ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "jpeg/tests/jpeg_test_file.h"
#include "jpeg/tests/jpeg_window_test.h"

namespace {

// A state whose file holds `tables` (a DHT payload, may be empty) followed by
// `data`, positioned on the data as after a scan header.
struct ScanState : OpenState {
  ScanState(const Bytes& tables, const Bytes& data)
      : OpenState(
            Cat({tables.empty() ? Bytes{} : Segment(0xC4, tables), ScanHeader({{0, 0}}), data})) {
    RunMarkerLoop(**this);
    BuildHuffmanLookups((*this)->tables);
  }
};

std::string Bits(JpegDecoderState& state, int count) {
  std::string bits;
  for (int i = 0; i < count; ++i) bits += static_cast<char>('0' + ReadScanBit(state));
  return bits;
}

// Packs a string of '0' and '1' into bytes, padded with 1-bits, stuffed.
Bytes Packed(const std::string& bits) {
  BitWriter writer;
  for (char bit : bits) writer.Put(bit == '1', 1);
  return writer.bytes();
}

TEST(JpegHuffmanTables, CanonicalCodesOfTheUsualDcTable) {
  ScanState state(HuffmanTable(0x01, kDcCounts, DcSymbols()), {});
  const struct {
    int symbol;
    int length;
    int code;
  } expected[] = {{0, 2, 0b00},     {1, 3, 0b010},     {2, 3, 0b011},       {3, 3, 0b100},
                  {4, 3, 0b101},    {5, 3, 0b110},     {6, 4, 0b1110},      {7, 5, 0b11110},
                  {8, 6, 0b111110}, {9, 7, 0b1111110}, {10, 8, 0b11111110}, {11, 9, 0b111111110}};
  for (const auto& e : expected) {
    EXPECT_EQ(state->tables.huffmanTables[0][1][e.symbol].length, e.length) << e.symbol;
    EXPECT_EQ(state->tables.huffmanTables[0][1][e.symbol].code, e.code) << e.symbol;
  }
  EXPECT_EQ(state->tables.huffmanTables[0][1][12].length, 0);
}

// --- Bit reader -------------------------------------------------------------------------

TEST(JpegBitReader, StuffedBytesFillBytesAndMarkersInTheData) {
  const struct {
    Bytes data;
    std::string bits;
    bool resetsPredictors;
  } cases[] = {
      {{0xA5}, "10100101", false},
      {{0xFF, 0x00, 0x01}, "1111111100000001", false},  // a stuffed 0xFF
      {{0xFF, 0xFF, 0x00}, "11111111", false},          // a fill byte, then the stuffed 0xFF
      {{0xFF, 0xD3, 0x12}, "00010010", true},           // a restart marker
      {{0xFF, 0xFF, 0xD7, 0x80}, "10000000", true},
      // The byte after a marker is data, even 0xFF; the 0x00 after it is data too.
      {{0xFF, 0xD0, 0xFF, 0x00}, "1111111100000000", true},
      // Other markers are passed over without an effect.
      {{0xFF, 0xD9, 0x0F}, "00001111", false},
      {{0xFF, 0xC4, 0xF0}, "11110000", false},
  };
  for (const auto& c : cases) {
    ScanState state({}, c.data);
    state->scan.dcPredictor[1] = 5;
    state->scan.dcPredictor[2] = 6;
    state->scan.dcPredictor[3] = 7;
    EXPECT_EQ(Bits(*state, static_cast<int>(c.bits.size())), c.bits);
    const int32_t expected[] = {c.resetsPredictors ? 0 : 5, c.resetsPredictors ? 0 : 6,
                                c.resetsPredictors ? 0 : 7};
    EXPECT_EQ(state->scan.dcPredictor[1], expected[0]) << c.bits;
    EXPECT_EQ(state->scan.dcPredictor[2], expected[1]) << c.bits;
    EXPECT_EQ(state->scan.dcPredictor[3], expected[2]) << c.bits;
  }
}

TEST(JpegBitReader, DroppingTheRestOfAByteGoesOnWithTheNextOne) {
  ScanState state({}, {0b10110000, 0b01000000});
  EXPECT_EQ(Bits(*state, 3), "101");
  DropRemainingBits(state->stream);
  EXPECT_EQ(Bits(*state, 2), "01");
}

TEST(JpegBitReader, PastTheEndOfTheFileTheBitsAreZero) {
  ScanState state({}, {0xA5});
  EXPECT_EQ(Bits(*state, 16), "1010010100000000");
  EXPECT_TRUE(state->stream.pastEnd);
}

// The look-ahead shows what reading bit by bit would give, however the
// 0xFF bytes lie in the eight bytes ahead: at each place, one or two of
// them, last in view, before a marker, and from each bit of a byte.
TEST(JpegBitReader, LookAheadGivesTheBitsReadOneByOneWhereverTheStuffedBytesAre) {
  const Bytes plain = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF1, 0x23, 0x45, 0x67, 0x89};
  auto with = [&](std::initializer_list<std::pair<int, Bytes>> inserts) {
    Bytes data = plain;
    // From the last place on, so that the earlier places stay as given.
    for (auto it = std::rbegin(inserts); it != std::rend(inserts); ++it)
      data.insert(data.begin() + it->first, it->second.begin(), it->second.end());
    return data;
  };
  std::vector<Bytes> cases = {plain};
  for (int at = 0; at < 9; ++at) {
    cases.push_back(with({{at, {0xFF, 0x00}}}));
    cases.push_back(with({{at, {0xFF, 0xD2}}}));
    cases.push_back(with({{at, {0xFF, 0xFF, 0x00}}}));
    cases.push_back(with({{at, {0xFF, 0x00}}, {at + 1, {0xFF, 0x00}}}));
    cases.push_back(with({{0, {0xFF, 0x00}}, {at, {0xFF, 0x00}}}));
  }
  for (size_t c = 0; c < cases.size(); ++c)
    for (int skip = 0; skip < 8; ++skip) {
      ScanState peeked({}, cases[c]);
      ScanState read({}, cases[c]);
      Bits(*peeked, skip);
      Bits(*read, skip);
      uint64_t bits;
      // None before a marker.
      const int count = PeekScanBits(peeked->stream, &bits);
      std::string shown;
      for (int i = 0; i < count; ++i) shown += static_cast<char>('0' + (bits >> (63 - i) & 1));
      EXPECT_EQ(shown, Bits(*read, count)) << "case " << c << ", from bit " << skip;
    }
}

TEST(JpegBitReader, ReceiveExtendTurnsBitsIntoSignedValues) {
  const struct {
    std::string bits;
    int32_t value;
  } cases[] = {{"", 0},
               {"0", -1},
               {"1", 1},
               {"00", -3},
               {"011", -4},
               {"100", 4},
               {"111", 7},
               {"0000000000", -1023},
               {"1000000000", 512},
               {"111111111111111", 32767},
               {"000000000000000", -32767}};
  for (const auto& c : cases) {
    ScanState state({}, Packed(c.bits + "0"));
    EXPECT_EQ(ReceiveExtend(*state, static_cast<uint8_t>(c.bits.size())), c.value) << c.bits;
    EXPECT_EQ(Bits(*state, 1), "0") << "reads exactly its bits: " << c.bits;
  }
}

// --- Symbols ---------------------------------------------------------------------------

TEST(JpegHuffmanSymbols, DecodesTheCanonicalCodes) {
  ScanState state(HuffmanTable(0x00, kDcCounts, DcSymbols()), Packed("00"
                                                                     "010"
                                                                     "110"
                                                                     "1110"
                                                                     "111111110"
                                                                     "11110"));
  for (int expected : {0, 1, 5, 6, 11, 7}) EXPECT_EQ(DecodeHuffmanSymbol(*state, 0, 0), expected);
}

TEST(JpegHuffmanSymbols, ShortestCodeThenLowestSymbolWins) {
  // Two definitions of AC table 2 leave codes that clash: symbol 4 gets "00"
  // while symbol 9 keeps "0", which wins as the shorter.
  const Bytes tables =
      Cat({HuffmanTable(0x12, {1, 2}, {9, 3, 7}), HuffmanTable(0x12, {0, 1, 1}, {4, 8})});
  ScanState state(tables, Packed("0"
                                 "10"
                                 "110"
                                 "01"));
  // After the second definition: 9 = "0", 3 = "10", 7 = "11", 4 = "00" and
  // 8 = "010".
  EXPECT_EQ(state->tables.huffmanTables[1][2][4].code, 0b00);
  EXPECT_EQ(state->tables.huffmanTables[1][2][7].code, 0b11);
  EXPECT_EQ(DecodeHuffmanSymbol(*state, 1, 2), 9);  // "0" matches at length 1
  EXPECT_EQ(DecodeHuffmanSymbol(*state, 1, 2), 3);  // "10"
  EXPECT_EQ(DecodeHuffmanSymbol(*state, 1, 2), 7);  // "11", then "0" is left over
  EXPECT_EQ(DecodeHuffmanSymbol(*state, 1, 2), 9);
}

TEST(JpegHuffmanSymbols, EqualCodesOfOneLengthGiveTheLowerSymbol) {
  // Two tables define code "0" of length 1 for symbols 200 and 17.
  ScanState state(Cat({HuffmanTable(0x10, {1}, {200}), HuffmanTable(0x10, {1}, {17})}),
                  Packed("0"));
  EXPECT_EQ(DecodeHuffmanSymbol(*state, 1, 0), 17);
}

TEST(JpegHuffmanSymbols, BitsThatMatchNoCodeGiveTheir16BitValue) {
  ScanState state(HuffmanTable(0x00, {1}, {5}), Packed("1011001110001111"
                                                       "0"));
  EXPECT_EQ(DecodeHuffmanSymbol(*state, 0, 0), 0b1011001110001111);
  EXPECT_EQ(DecodeHuffmanSymbol(*state, 0, 0), 5);
}

// --- Blocks ---------------------------------------------------------------------------

// A DC table (the usual one) and an AC table of a few symbols, both number 0.
// AC codes: 0x00 "00", 0x01 "01", 0xF0 "100", 0x21 "101", 0xE3 "110".
Bytes BlockTables() {
  return Cat({HuffmanTable(0x00, kDcCounts, DcSymbols()),
              HuffmanTable(0x10, {0, 2, 3}, {0x00, 0x01, 0xF0, 0x21, 0xE3})});
}

struct BlockCase {
  std::string name;
  std::string bits;
  std::vector<std::pair<int, int32_t>> coefficients;  // (zigzag position, value); the rest are 0
};

TEST(JpegBlocks, DecodeBlockPlacesRunsAndValues) {
  const BlockCase cases[] = {
      {"end of block right after DC",
       "011"
       "11"
       "00",
       {{0, 3}}},
      {"one AC value",
       "00"
       "01"
       "0"
       "00",
       {{1, -1}}},
      // 0xF0 skips 15 zeros and stores 0 at the sixteenth position.
      {"zero run",
       "00"
       "100"
       "01"
       "1"
       "00",
       {{17, 1}}},
      {"run of two",
       "00"
       "101"
       "1"
       "01"
       "0"
       "00",
       {{3, 1}, {4, -1}}},
      // Position 63 filled: the block ends without an end-of-block symbol.
      {"filled to the last position",
       "00"
       "100"
       "100"
       "100"
       "110"
       "111",
       {{63, 7}}},
      // A run that passes position 63 ends the block; its value bits are read.
      {"zero run past the last position",
       "00"
       "100"
       "100"
       "100"
       "100",
       {}},
      {"run past the last position",
       "00"
       "01"
       "1"
       "100"
       "100"
       "100"
       "110"
       "111",
       {{1, 1}}},
      // Bits that match no code give the raw 16-bit value: a run of 4095.
      {"raw code",
       "00"
       "1111111111111111"
       "000000000000000",
       {}},
  };
  for (const BlockCase& c : cases) {
    for (bool plain : {true, false}) {
      ScanState state(BlockTables(), Packed(c.bits + "0000000"));
      state->plain = plain ? &kJpegPlainStages : nullptr;
      DecodeBlock(*state, 1, state->mcu.blockCoefficients);
      int32_t expected[64] = {};
      for (auto [position, value] : c.coefficients) expected[position] = value;
      for (int i = 0; i < 64; ++i)
        EXPECT_EQ(state->mcu.blockCoefficients[i], expected[i]) << c.name << ", position " << i;
      // The next symbol starts right after the block: "00" is a DC of 0.
      EXPECT_EQ(Bits(*state, 4), "0000") << c.name;
    }
  }
}

TEST(JpegBlocks, RunsPastTheEndTouchNothingBeyondTheBlock) {
  // A run to position 64 with the value 7, and a raw code with a run of 4095.
  for (const std::string bits : {"00"
                                 "01"
                                 "1"
                                 "100"
                                 "100"
                                 "100"
                                 "110"
                                 "111",
                                 "00"
                                 "1111111111111111"
                                 "111111111111111"}) {
    ScanState state(BlockTables(), Packed(bits));
    // The MCU's samples lie right behind the block's coefficients.
    const uint8_t* behind = &state->mcu.McuBuffer[0][0][0];
    uint8_t samples[16 * 16 * 3];
    std::copy_n(behind, sizeof samples, samples);
    DecodeBlock(*state, 1, state->mcu.blockCoefficients);
    EXPECT_TRUE(std::equal(std::begin(samples), std::end(samples), behind)) << bits;
  }
}

TEST(JpegBlocks, OnlyTheLowNibbleOfTheDcSymbolCounts) {
  // DC symbol 0x21: a size of 1, its high nibble ignored.
  ScanState state(Cat({HuffmanTable(0x00, {1}, {0x21}), HuffmanTable(0x10, {1}, {0x00})}),
                  Packed("0"
                         "1"
                         "0"));
  DecodeBlock(*state, 1, state->mcu.blockCoefficients);
  EXPECT_EQ(state->mcu.blockCoefficients[0], 1);
}

TEST(JpegBlocks, EachComponentKeepsItsOwnPredictor) {
  // Differences +3 for component 1, -2 for component 2, then +3 and -2 again.
  const std::string block1 =
      "011"
      "11"
      "00";
  const std::string block2 =
      "011"
      "01"
      "00";
  ScanState state(BlockTables(), Packed(block1 + block2 + block1 + block2));
  const int32_t expected[][2] = {{1, 3}, {2, -2}, {1, 6}, {2, -4}};
  for (const auto& [k, value] : expected) {
    DecodeBlock(*state, k, state->mcu.blockCoefficients);
    EXPECT_EQ(state->mcu.blockCoefficients[0], value) << k;
    EXPECT_EQ(state->scan.dcPredictor[k], value) << k;
  }
  EXPECT_EQ(state->scan.dcPredictor[3], 0);
}

// --- Fast paths against plain ones -------------------------------------------------------

// A random DHT payload: several tables, redefinitions and overfull counts
// included, so that codes clash and overflow as damaged files make them.
Bytes RandomTables(std::mt19937& random) {
  Bytes tables;
  const int count = 1 + random() % 6;
  for (int t = 0; t < count; ++t) {
    std::array<uint8_t, 16> counts{};
    Bytes symbols;
    const int style = random() % 3;
    for (int length = 0; length < 16; ++length) {
      int n = 0;
      if (style == 0) n = random() % 3;  // sparse
      if (style == 1) n = length < 12 ? random() % (length + 2) : random() % 4;
      if (style == 2 && random() % 4 == 0) n = random() % 40;  // overfull
      counts[length] = static_cast<uint8_t>(n);
      for (int i = 0; i < n; ++i) symbols.push_back(static_cast<uint8_t>(random() % 256));
    }
    Append(tables,
           HuffmanTable(static_cast<uint8_t>((random() % 2) << 4 | random() % 2), counts, symbols));
  }
  return tables;
}

// Bytes with more markers, stuffed bytes and fill bytes than real data has.
Bytes RandomScanData(std::mt19937& random, size_t size) {
  Bytes data;
  while (data.size() < size) {
    const int kind = random() % 40;
    if (kind == 0)
      Append(data, {0xFF, 0x00});
    else if (kind == 1)
      Append(data, {0xFF, static_cast<uint8_t>(0xD0 + random() % 8)});
    else if (kind == 2)
      Append(data, {0xFF, 0xFF, 0x00});
    else if (kind == 3)
      Append(data, {0xFF, static_cast<uint8_t>(random())});
    else
      data.push_back(static_cast<uint8_t>(random() % 3 == 0 ? 0 : random()));
  }
  return data;
}

void ExpectSameReader(JpegDecoderState& plain, JpegDecoderState& fast, const std::string& where) {
  ASSERT_EQ(plain.stream.bitPosition, fast.stream.bitPosition) << where;
  ASSERT_EQ(plain.stream.currentByte, fast.stream.currentByte) << where;
  ASSERT_EQ(JpegFilePosition(plain.stream), JpegFilePosition(fast.stream)) << where;
  ASSERT_EQ(plain.stream.pastEnd, fast.stream.pastEnd) << where;
  for (int k = 1; k <= 3; ++k)
    ASSERT_EQ(plain.scan.dcPredictor[k], fast.scan.dcPredictor[k]) << where;
}

// The same coefficients from both paths, the same word on whether only the DC
// one was written, and that word true only of blocks whose AC ones are zero.
void ExpectSameBlock(JpegDecoderState& plain, JpegDecoderState& fast, bool plainOnlyDc,
                     bool fastOnlyDc, const std::string& where) {
  for (int i = 0; i < 64; ++i)
    ASSERT_EQ(plain.mcu.blockCoefficients[i], fast.mcu.blockCoefficients[i]) << where << " " << i;
  ASSERT_EQ(plainOnlyDc, fastOnlyDc) << where;
  for (int i = 1; i < 64 && fastOnlyDc; ++i) ASSERT_EQ(fast.mcu.blockCoefficients[i], 0) << where;
}

TEST(JpegFastPaths, LookAheadDecodingReadsWhatTheSymbolScanReads) {
  std::mt19937 random(2024);
  for (int round = 0; round < 300; ++round) {
    const Bytes tables = RandomTables(random);
    // Some streams are longer than the read buffer, to cross its end.
    const Bytes data = RandomScanData(random, round % 25 == 0 ? 40000 : 200 + random() % 400);
    ScanState plain(tables, data);
    ScanState fast(tables, data);
    for (int step = 0; !plain->stream.pastEnd; ++step) {
      const std::string where = "round " + std::to_string(round) + ", step " + std::to_string(step);
      const int operation = random() % 9;
      const uint8_t tableClass = random() % 2;
      const uint8_t table = random() % 2;
      if (operation == 8) {
        // A whole block, with the tables of the scan chosen at random.
        const int k = 1 + random() % 3;
        plain->scan.dcTableOf[k] = fast->scan.dcTableOf[k] = random() % 2;
        plain->scan.acTableOf[k] = fast->scan.acTableOf[k] = random() % 2;
        plain->plain = &kJpegPlainStages;
        const bool plainOnlyDc = DecodeBlock(*plain, k, plain->mcu.blockCoefficients);
        const bool fastOnlyDc = DecodeBlock(*fast, k, fast->mcu.blockCoefficients);
        ExpectSameBlock(*plain, *fast, plainOnlyDc, fastOnlyDc, where);
      } else if (operation < 5) {
        ASSERT_EQ(DecodeHuffmanSymbol(*plain, tableClass, table),
                  DecodeHuffmanSymbolFast(*fast, tableClass, table))
            << where;
      } else if (operation < 7) {
        const uint8_t n = random() % 16;
        ASSERT_EQ(ReceiveExtend(*plain, n), ReceiveExtendFast(*fast, n)) << where;
      } else {
        DropRemainingBits(plain->stream);
        DropRemainingBits(fast->stream);
      }
      ExpectSameReader(*plain, *fast, where);
    }
  }
}

TEST(JpegFastPaths, BlockDecodingAgreesOnRealTables) {
  // The tables and data of a photo-like fixture, decoded block after block.
  const Bytes file = ReadWholeFile(JPEG_FIXTURES "/colour-444.jpg");
  OpenState plain(file);
  OpenState fast(file);
  RunMarkerLoop(*plain);
  RunMarkerLoop(*fast);
  plain->plain = &kJpegPlainStages;
  BuildHuffmanLookups(fast->tables);
  int flatBlocks = 0;
  for (int block = 0; !plain->stream.pastEnd; ++block) {
    const int k = 1 + block % 3;
    const bool plainOnlyDc = DecodeBlock(*plain, k, plain->mcu.blockCoefficients);
    const bool fastOnlyDc = DecodeBlock(*fast, k, fast->mcu.blockCoefficients);
    ExpectSameBlock(*plain, *fast, plainOnlyDc, fastOnlyDc, "block " + std::to_string(block));
    flatBlocks += fastOnlyDc;
    ExpectSameReader(*plain, *fast, "block " + std::to_string(block));
  }
  // The fixture has flat parts: the blocks told to be flat were met.
  EXPECT_GT(flatBlocks, 0);
}

}  // namespace
