// The arithmetic decoder and the five kinds of arithmetic-coded scan.
#include "jpeg/jpeg_arithmetic.h"

#include <cstring>

#include "jpeg/jpeg_stream.h"

namespace {

// --- Probability estimates --------------------------------------------------------------

// One state of the estimate of a bin: the size of the less probable
// decision's part of the interval (of 0x10000 at most), and the states that
// follow a renormalisation after each decision. After the less probable
// one, a state that switches flips which decision is the more probable.
struct ProbabilityEstimate {
  uint16_t lessProbable;
  uint8_t afterMore;
  uint8_t afterLess;
  bool switches;
};

// 113 states, fast-adapting ones first; the last is the even-odds estimate
// of signs and correction bits, which never moves.
constexpr int kFixedEstimate = 113;
constexpr ProbabilityEstimate kEstimates[114] = {
    {0x5A1D, 1, 1, true},      {0x2586, 2, 14, false},    {0x1114, 3, 16, false},
    {0x080B, 4, 18, false},    {0x03D8, 5, 20, false},    {0x01DA, 6, 23, false},
    {0x00E5, 7, 25, false},    {0x006F, 8, 28, false},    {0x0036, 9, 30, false},
    {0x001A, 10, 33, false},   {0x000D, 11, 35, false},   {0x0006, 12, 9, false},
    {0x0003, 13, 10, false},   {0x0001, 13, 12, false},   {0x5A7F, 15, 15, true},
    {0x3F25, 16, 36, false},   {0x2CF2, 17, 38, false},   {0x207C, 18, 39, false},
    {0x17B9, 19, 40, false},   {0x1182, 20, 42, false},   {0x0CEF, 21, 43, false},
    {0x09A1, 22, 45, false},   {0x072F, 23, 46, false},   {0x055C, 24, 48, false},
    {0x0406, 25, 49, false},   {0x0303, 26, 51, false},   {0x0240, 27, 52, false},
    {0x01B1, 28, 54, false},   {0x0144, 29, 56, false},   {0x00F5, 30, 57, false},
    {0x00B7, 31, 59, false},   {0x008A, 32, 60, false},   {0x0068, 33, 62, false},
    {0x004E, 34, 63, false},   {0x003B, 35, 32, false},   {0x002C, 9, 33, false},
    {0x5AE1, 37, 37, true},    {0x484C, 38, 64, false},   {0x3A0D, 39, 65, false},
    {0x2EF1, 40, 67, false},   {0x261F, 41, 68, false},   {0x1F33, 42, 69, false},
    {0x19A8, 43, 70, false},   {0x1518, 44, 72, false},   {0x1177, 45, 73, false},
    {0x0E74, 46, 74, false},   {0x0BFB, 47, 75, false},   {0x09F8, 48, 77, false},
    {0x0861, 49, 78, false},   {0x0706, 50, 79, false},   {0x05CD, 51, 48, false},
    {0x04DE, 52, 50, false},   {0x040F, 53, 50, false},   {0x0363, 54, 51, false},
    {0x02D4, 55, 52, false},   {0x025C, 56, 53, false},   {0x01F8, 57, 54, false},
    {0x01A4, 58, 55, false},   {0x0160, 59, 56, false},   {0x0125, 60, 57, false},
    {0x00F6, 61, 58, false},   {0x00CB, 62, 59, false},   {0x00AB, 63, 61, false},
    {0x008F, 32, 61, false},   {0x5B12, 65, 65, true},    {0x4D04, 66, 80, false},
    {0x412C, 67, 81, false},   {0x37D8, 68, 82, false},   {0x2FE8, 69, 83, false},
    {0x293C, 70, 84, false},   {0x2379, 71, 86, false},   {0x1EDF, 72, 87, false},
    {0x1AA9, 73, 87, false},   {0x174E, 74, 72, false},   {0x1424, 75, 72, false},
    {0x119C, 76, 74, false},   {0x0F6B, 77, 74, false},   {0x0D51, 78, 75, false},
    {0x0BB6, 79, 77, false},   {0x0A40, 48, 77, false},   {0x5832, 81, 80, true},
    {0x4D1C, 82, 88, false},   {0x438E, 83, 89, false},   {0x3BDD, 84, 90, false},
    {0x34EE, 85, 91, false},   {0x2EAE, 86, 92, false},   {0x299A, 87, 93, false},
    {0x2516, 71, 86, false},   {0x5570, 89, 88, true},    {0x4CA9, 90, 95, false},
    {0x44D9, 91, 96, false},   {0x3E22, 92, 97, false},   {0x3824, 93, 99, false},
    {0x32B4, 94, 99, false},   {0x2E17, 86, 93, false},   {0x56A8, 96, 95, true},
    {0x4F46, 97, 101, false},  {0x47E5, 98, 102, false},  {0x41CF, 99, 103, false},
    {0x3C3D, 100, 104, false}, {0x375E, 93, 99, false},   {0x5231, 102, 105, false},
    {0x4C0F, 103, 106, false}, {0x4639, 104, 107, false}, {0x415E, 99, 103, false},
    {0x5627, 106, 105, true},  {0x50E7, 107, 108, false}, {0x4B85, 103, 109, false},
    {0x5597, 109, 110, false}, {0x504F, 107, 111, false}, {0x5A10, 111, 110, true},
    {0x5522, 109, 112, false}, {0x59EB, 111, 112, true},  {0x5A1D, 113, 113, false},
};

// A bin: bit 7 the more probable decision, the low bits its estimate.
constexpr uint8_t kMoreProbableBit = 0x80;
constexpr uint8_t kEstimateBits = 0x7F;

// --- The decoder ------------------------------------------------------------------------

// The most zero bytes the decoder takes past the marker that ends the data
// of a scan (or of a restart interval). An encoder leaves out the zero bytes
// at the end of its data: a couple from its last flush, and those of a long
// run of decisions that each went the probable way. Such a run brings one bit
// in every 32768 decisions at best, so even the flat end of the largest
// picture needs well under a thousand. Damaged data goes on with zeros at
// about a byte per block instead, and a picture of 65535 x 65535 pixels
// would take over a minute to decode from a kilobyte of data.
constexpr int32_t kMostZerosPastMarker = 4096;

// The next byte of the data, stuffed zeros taken out; 0 past its marker.
// The data ends (as far as the scan loop is concerned) when the file does,
// or when the zeros pass their limit.
inline uint32_t NextDataByte(JpegStream& stream, JpegScanDecoding& scan) {
  JpegBitReader& reader = scan.reader;
  if (reader.count < 8) {
    FillMarkerBits(stream, reader);
    if (reader.count < 8) {
      if (stream.pastEnd || ++scan.arithmetic.zerosPastMarker > kMostZerosPastMarker)
        reader.dataEnded = true;
      return 0;
    }
  }
  const auto byte = static_cast<uint32_t>(reader.bits >> 56);
  reader.bits <<= 8;
  reader.count -= 8;
  return byte;
}

// The interval is doubled until it is at least half its full size again,
// the code register with it, a byte brought in every eight doublings.
inline void Renormalise(JpegStream& stream, JpegScanDecoding& scan) {
  JpegArithmeticDecoding& coder = scan.arithmetic;
  do {
    if (coder.bitsLeft == 0) {
      coder.codeRegister |= NextDataByte(stream, scan) << 8;
      coder.bitsLeft = 8;
    }
    coder.interval <<= 1;
    coder.codeRegister <<= 1;
    --coder.bitsLeft;
  } while (coder.interval < 0x8000);
}

// One decision with the estimate of `bin`, which then adapts. The more
// probable decision takes the lower part of the interval and the less
// probable the upper part, of the estimate's size; when the lower part
// comes out smaller than the upper, the two swap meanings.
inline int Decide(JpegStream& stream, JpegScanDecoding& scan, uint8_t& bin) {
  JpegArithmeticDecoding& coder = scan.arithmetic;
  const ProbabilityEstimate& estimate = kEstimates[bin & kEstimateBits];
  const uint32_t upper = estimate.lessProbable;
  const int moreProbable = bin >> 7;
  coder.interval -= upper;
  bool lessProbable;
  if ((coder.codeRegister >> 16) < coder.interval) {
    // Most decisions: the lower part, still large enough to need no
    // renormalisation.
    if (coder.interval >= 0x8000) return moreProbable;
    lessProbable = coder.interval < upper;
  } else {
    coder.codeRegister -= coder.interval << 16;
    lessProbable = coder.interval >= upper;
    coder.interval = upper;
  }
  if (lessProbable) {
    const uint8_t more = estimate.switches ? (bin ^ kMoreProbableBit) : bin;
    bin = static_cast<uint8_t>((more & kMoreProbableBit) | estimate.afterLess);
  } else {
    bin = static_cast<uint8_t>((bin & kMoreProbableBit) | estimate.afterMore);
  }
  Renormalise(stream, scan);
  return lessProbable ? moreProbable ^ 1 : moreProbable;
}

// The registers at the start of the data: the first two bytes in the upper
// half of the code register, and an interval of the full size.
void StartDecoder(JpegStream& stream, JpegScanDecoding& scan) {
  JpegArithmeticDecoding& coder = scan.arithmetic;
  coder.zerosPastMarker = 0;
  coder.codeRegister = NextDataByte(stream, scan) << 24;
  coder.codeRegister |= NextDataByte(stream, scan) << 16;
  coder.interval = 0x10000;
  coder.bitsLeft = 0;
}

// --- Statistics -------------------------------------------------------------------------

// The DC bins: five groups of four, chosen by the previous difference (zero,
// small positive, small negative, large positive, large negative): whether
// the difference is zero, its sign, and whether its magnitude is 1, when
// positive and when negative. Then the magnitude's size, bit by bit, and
// 14 bins on, its lower bits.
constexpr int kDcSmallPositive = 4;
constexpr int kDcLargePositive = 12;
constexpr int kDcNegative = 4;  // from the positive group to the negative one
constexpr int kDcSizeBins = 20;
// The AC bins, three per coefficient from the first AC one: whether the
// block ends before it, whether it is zero, and whether its magnitude is 1
// (the first of its size bins). Then its size from 2 on, for coefficients up
// to the table's split and after it, and 14 bins on, the lower bits.
constexpr int kAcBinsPerCoefficient = 3;
constexpr int kAcSizeBinsLow = 189;
constexpr int kAcSizeBinsHigh = 217;
constexpr int kMagnitudeBitsAfterSize = 14;
// A size past 2^15 is past what any coefficient of 8-bit samples needs,
// and past the size bins.
constexpr int32_t kMagnitudeLimit = 0x8000;

// The data of the scan is damaged: nothing more is decoded up to its next
// restart.
void EndDamagedData(JpegScanDecoding& scan) {
  scan.reader.dataEnded = true;
}

// The magnitude less 1 of a value whose size is known to be at least m
// (1 or 2): one more size bit per bin from `bin` on as long as they say
// larger, then the bits below the size, 14 bins on from the bin that ended
// it. -1 when the size passes the limit.
int32_t DecodeMagnitude(JpegStream& stream, JpegScanDecoding& scan, int32_t m, uint8_t* bin) {
  while (Decide(stream, scan, *bin)) {
    m <<= 1;
    if (m == kMagnitudeLimit) return -1;
    ++bin;
  }
  int32_t magnitude = m;
  uint8_t* bits = bin + kMagnitudeBitsAfterSize;
  for (int32_t bit = m >> 1; bit != 0; bit >>= 1)
    if (Decide(stream, scan, *bits)) magnitude |= bit;
  return magnitude;
}

// The DC difference of scan component k, and its conditioning of the next.
int32_t DecodeDcDifference(JpegDecoderState& state, int k) {
  JpegStream& stream = state.stream;
  JpegScanDecoding& scan = state.picture.scan;
  JpegArithmeticDecoding& coder = scan.arithmetic;
  const int table = scan.dcTable[k] & 3;
  uint8_t* bins = coder.dcStatistics[table];
  uint8_t* group = bins + coder.dcContext[k];
  if (!Decide(stream, scan, group[0])) {
    coder.dcContext[k] = 0;
    return 0;
  }
  const int negative = Decide(stream, scan, group[1]);
  int32_t magnitude = 0;
  if (Decide(stream, scan, group[2 + negative])) {
    magnitude = DecodeMagnitude(stream, scan, 1, bins + kDcSizeBins);
    if (magnitude < 0) {
      EndDamagedData(scan);
      return 0;
    }
  }
  // The table's lower and upper thresholds (0-15) sort the difference by
  // its size into zero, small and large.
  const int32_t size = magnitude == 0 ? 0 : int32_t{1} << (31 - __builtin_clz(magnitude));
  const int32_t zeroBelow = (1 << state.tables.arithmeticDcLower[table]) >> 1;
  const int32_t largeAbove = (1 << state.tables.arithmeticDcUpper[table]) >> 1;
  const int sign = negative * kDcNegative;
  if (size < zeroBelow)
    coder.dcContext[k] = 0;
  else if (size > largeAbove)
    coder.dcContext[k] = static_cast<uint8_t>(kDcLargePositive + sign);
  else
    coder.dcContext[k] = static_cast<uint8_t>(kDcSmallPositive + sign);
  const int32_t value = magnitude + 1;
  return negative ? -value : value;
}

// The value of AC coefficient i (from 1) of scan component k: its sign at
// even odds, then its magnitude. 0 when the data is damaged.
int32_t DecodeAcValue(JpegDecoderState& state, int k, uint8_t* bins, int i) {
  JpegStream& stream = state.stream;
  JpegScanDecoding& scan = state.picture.scan;
  const int negative = Decide(stream, scan, scan.arithmetic.fixedBin);
  uint8_t* sizeOne = bins + kAcBinsPerCoefficient * (i - 1) + 2;
  int32_t magnitude = 0;
  if (Decide(stream, scan, *sizeOne)) {
    // The same bin tells whether the size is 2 or more.
    magnitude = 1;
    if (Decide(stream, scan, *sizeOne)) {
      const int split = state.tables.arithmeticAcSplit[scan.acTable[k] & 3];
      magnitude =
          DecodeMagnitude(stream, scan, 2, bins + (i <= split ? kAcSizeBinsLow : kAcSizeBinsHigh));
      if (magnitude < 0) {
        EndDamagedData(scan);
        return 0;
      }
    }
  }
  const int32_t value = magnitude + 1;
  return negative ? -value : value;
}

uint8_t* AcBins(JpegScanDecoding& scan, int k) {
  return scan.arithmetic.acStatistics[scan.acTable[k] & 3];
}

int16_t Scaled(int32_t value, int low) {
  return Coefficient(static_cast<int32_t>(static_cast<uint32_t>(value) << low));
}

// --- The five kinds ---------------------------------------------------------------------

// AC coefficients first to last (at most 63) into `block`, each shifted up
// by `low`: the block's end flag before each coefficient that follows a
// coded one, and a zero flag for each on the way to the next.
void DecodeAcBand(JpegDecoderState& state, int k, int first, int last, int low, int16_t* block) {
  JpegStream& stream = state.stream;
  JpegScanDecoding& scan = state.picture.scan;
  uint8_t* bins = AcBins(scan, k);
  for (int i = first; i <= last; ++i) {
    uint8_t* bin = bins + kAcBinsPerCoefficient * (i - 1);
    if (Decide(stream, scan, bin[0])) return;  // the end of the block
    while (!Decide(stream, scan, bin[1])) {
      bin += kAcBinsPerCoefficient;
      if (++i > last) {
        EndDamagedData(scan);  // zeros past the band
        return;
      }
    }
    block[i] = Scaled(DecodeAcValue(state, k, bins, i), low);
    if (scan.reader.dataEnded) return;
  }
}

void DecodeSequentialBlock(JpegDecoderState& state, int k, int16_t* block) {
  JpegScanDecoding& scan = state.picture.scan;
  std::memset(block, 0, 64 * sizeof *block);
  if (scan.reader.dataEnded) return;
  block[0] = Coefficient(AddToPredictor(scan.dcPredictor[k], DecodeDcDifference(state, k)));
  if (scan.reader.dataEnded) return;
  DecodeAcBand(state, k, 1, 63, 0, block);
}

void DecodeDcFirst(JpegDecoderState& state, int k, int16_t* block) {
  JpegScanDecoding& scan = state.picture.scan;
  if (scan.reader.dataEnded) return;
  const int32_t value = AddToPredictor(scan.dcPredictor[k], DecodeDcDifference(state, k));
  block[0] = Scaled(value, scan.approximationLow);
}

void DecodeDcRefine(JpegDecoderState& state, int, int16_t* block) {
  JpegScanDecoding& scan = state.picture.scan;
  if (scan.reader.dataEnded) return;
  if (Decide(state.stream, scan, scan.arithmetic.fixedBin))
    block[0] = Coefficient(block[0] | 1 << scan.approximationLow);
}

void DecodeAcFirst(JpegDecoderState& state, int k, int16_t* block) {
  JpegScanDecoding& scan = state.picture.scan;
  if (scan.reader.dataEnded) return;
  DecodeAcBand(state, k, scan.spectralStart, scan.spectralEnd, scan.approximationLow, block);
}

// One more bit of each coefficient of the band. The end flag comes only
// after the last coefficient that earlier scans made not zero; a
// coefficient that is not zero takes a correction bit, one that is zero a
// flag whether it becomes +-1 (shifted), with its sign at even odds.
void DecodeAcRefine(JpegDecoderState& state, int k, int16_t* block) {
  JpegStream& stream = state.stream;
  JpegScanDecoding& scan = state.picture.scan;
  if (scan.reader.dataEnded) return;
  uint8_t* bins = AcBins(scan, k);
  const int first = scan.spectralStart;
  const int last = scan.spectralEnd;
  const int bit = 1 << scan.approximationLow;
  int lastNonZero = last;
  while (lastNonZero > 0 && block[lastNonZero] == 0) --lastNonZero;
  for (int i = first; i <= last; ++i) {
    uint8_t* bin = bins + kAcBinsPerCoefficient * (i - 1);
    if (i > lastNonZero && Decide(stream, scan, bin[0])) return;  // the end of the block
    for (;;) {
      int16_t& coefficient = block[i];
      if (coefficient != 0) {
        if (Decide(stream, scan, bin[2]))
          coefficient = Coefficient(coefficient < 0 ? coefficient - bit : coefficient + bit);
        break;
      }
      if (Decide(stream, scan, bin[1])) {
        coefficient = Coefficient(Decide(stream, scan, scan.arithmetic.fixedBin) ? -bit : bit);
        break;
      }
      bin += kAcBinsPerCoefficient;
      if (++i > last) {
        EndDamagedData(scan);
        return;
      }
    }
  }
}

// --- Scans ------------------------------------------------------------------------------

// Every bin back to its first estimate with 0 the more probable decision;
// the DC values and conditioning back to zero; the decoder on fresh data.
void RestartArithmeticScan(JpegDecoderState& state) {
  JpegScanDecoding& scan = state.picture.scan;
  JpegArithmeticDecoding& coder = scan.arithmetic;
  std::memset(coder.dcStatistics, 0, sizeof coder.dcStatistics);
  std::memset(coder.acStatistics, 0, sizeof coder.acStatistics);
  std::memset(coder.dcContext, 0, sizeof coder.dcContext);
  coder.fixedBin = kFixedEstimate;
  for (int32_t& predictor : scan.dcPredictor) predictor = 0;
  scan.endOfBandRun = 0;
  StartDecoder(state.stream, scan);
}

}  // namespace

const JpegEntropyDecoder kArithmeticDecoder = {
    RestartArithmeticScan,
    RestartArithmeticScan,
    {DecodeSequentialBlock, DecodeDcFirst, DecodeDcRefine, DecodeAcFirst, DecodeAcRefine}};
