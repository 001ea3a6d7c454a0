// The coefficient store: its plan, its allocation and its spare block.
#include "jpeg/jpeg_every_store.h"

#include <cstdlib>
#include <cstring>

#include "jpeg/jpeg_every_entropy.h"
#include "jpeg/jpeg_every_picture.h"

namespace {

// Chooses how many of a picture's coefficients to hold, lays them out in one zeroed allocation and
// stands in for blocks that are not held. The plan comes first and fixes the byte count; opening
// then carves up the memory by repeating the same counts, so the plotted lines must not change in
// between. While scans are decoded, the spare block and the masks carry what later scans need of
// unkept blocks. Closing releases everything at once, as all the parts lie in the one allocation.
constexpr int64_t kBlockBytes = 64 * sizeof(int16_t);

// The block columns (or rows) of a component that hold samples of plotted
// picture columns (rows), numbered in order into kept[] (-1 for the others)
// when it is given; returns how many there are. `factor` is the component's
// blocks per MCU that way, samplePositions its sampleColumn (sampleRow).
int32_t NumberKeptLines(const bool* plotted, int32_t count, int32_t mcuSize, int factor,
                        const uint8_t* samplePositions, int32_t* kept, int32_t blockCount) {
  // Zero is a real kept number, so the zeroed memory alone would make every line look kept as the
  // first.
  if (kept)
    for (int32_t b = 0; b < blockCount; ++b) kept[b] = -1;
  int32_t last = -1;
  int32_t number = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (!plotted[i]) continue;
    // Non-decreasing in i, so equal blocks come together.
    const int32_t block = i / mcuSize * factor + samplePositions[i % mcuSize] / 8;
    if (block == last) continue;
    if (kept) kept[block] = number;
    ++number;
    last = block;
  }
  return number;
}

int32_t KeptColumns(const JpegDecoderState& state, int c, int32_t* kept) {
  const JpegPicture& picture = state.picture;
  const JpegPictureComponent& component = picture.components[c];
  return NumberKeptLines(state.placement.reads.columnPlotted, state.frame.frameWidth,
                         picture.mcuWidth, component.h, component.sampleColumn, kept,
                         component.blocksAcross);
}

int32_t KeptRows(const JpegDecoderState& state, int c, int32_t* kept) {
  const JpegPicture& picture = state.picture;
  const JpegPictureComponent& component = picture.components[c];
  return NumberKeptLines(state.placement.reads.rowPlotted, state.frame.frameHeight,
                         picture.mcuHeight, component.v, component.sampleRow, kept,
                         component.blocksDown);
}

int64_t GridBlocks(const JpegPictureComponent& component) {
  return int64_t{component.blocksAcross} * component.blocksDown;
}

}  // namespace

// Tries the modes from the simplest on; a size equal to storeBound still fits. Three components of
// 500 by 500 blocks need 3 * 250000 * 128 = 96000000 bytes as a whole store. With kNone the byte
// count is that of the sparse store that did not fit.
JpegStorePlan PlanCoefficientStore(JpegDecoderState& state, bool oneMcu) {
  const JpegPicture& picture = state.picture;
  if (oneMcu) return {JpegStoreMode::kOneMcu, 0};
  int64_t whole = 0;
  for (int c = 1; c <= picture.componentCount; ++c)
    whole += GridBlocks(picture.components[c]) * kBlockBytes;
  if (whole <= state.storeBound) return {JpegStoreMode::kWhole, whole};
  // Must come before the counting below, which reads the plotted lines. They stay in force for a
  // sparse store: OpenCoefficientStore numbers its blocks from them.
  PlanPlottedLines(state, true);
  int64_t sparse = 0;
  for (int c = 1; c <= picture.componentCount; ++c) {
    const JpegPictureComponent& component = picture.components[c];
    sparse += int64_t{KeptColumns(state, c, nullptr)} * KeptRows(state, c, nullptr) * kBlockBytes;
    sparse += (int64_t{component.blocksAcross} + component.blocksDown) * sizeof(int32_t);
    // Masks cover every block, kept or not, at 8 bytes instead of 128.
    if (picture.progressive) sparse += GridBlocks(component) * sizeof(uint64_t);
  }
  if (sparse <= state.storeBound) return {JpegStoreMode::kSparse, sparse};
  return {JpegStoreMode::kNone, sparse};
}

bool OpenCoefficientStore(JpegDecoderState& state, const JpegStorePlan& plan) {
  JpegPicture& picture = state.picture;
  JpegCoefficientStore& store = picture.store;
  store.mode = plan.mode;
  store.bytes = plan.bytes;
  if (plan.mode == JpegStoreMode::kNone) return false;
  if (plan.mode == JpegStoreMode::kOneMcu) {
    int32_t slot = 0;
    for (int c = 1; c <= picture.componentCount; ++c) {
      // Sampling of 2x2, 1x1 and 1x1 gives first slots 0, 4 and 5.
      store.firstBlock[c] = slot;
      slot += picture.components[c].h * picture.components[c].v;
    }
    std::memset(store.mcuBlocks, 0, sizeof store.mcuBlocks);
    return true;
  }
  // calloc: the pages of a large store that no block reaches are never
  // touched.
  store.memory = std::calloc(static_cast<size_t>(plan.bytes), 1);
  if (!store.memory) {
    store.mode = JpegStoreMode::kNone;
    return false;
  }
  store.blocks = static_cast<int16_t*>(store.memory);
  // Counted in blocks, not bytes, across all components.
  int64_t first = 0;
  if (plan.mode == JpegStoreMode::kWhole) {
    for (int c = 1; c <= picture.componentCount; ++c) {
      store.firstBlock[c] = first;
      store.blocksPerRow[c] = picture.components[c].blocksAcross;
      first += GridBlocks(picture.components[c]);
    }
    return true;
  }
  // Sparse: the kept blocks, then a mask per block of the picture
  // (progressive files only), then the numbering of block columns and rows.
  int32_t keptColumns[5];
  int64_t masks = 0;
  for (int c = 1; c <= picture.componentCount; ++c) {
    keptColumns[c] = KeptColumns(state, c, nullptr);
    store.firstBlock[c] = first;
    store.blocksPerRow[c] = keptColumns[c];
    first += int64_t{keptColumns[c]} * KeptRows(state, c, nullptr);
    store.firstMask[c] = masks;
    masks += GridBlocks(picture.components[c]);
  }
  // The parts follow in order of falling alignment: 128-byte blocks, 8-byte masks, 4-byte numbers.
  // Each cast pointer is therefore aligned without padding, and the sum matches the planned bytes.
  char* next = static_cast<char*>(store.memory) + first * kBlockBytes;
  if (picture.progressive) {
    store.nonZero = reinterpret_cast<uint64_t*>(next);
    next += masks * sizeof(uint64_t);
  }
  for (int c = 1; c <= picture.componentCount; ++c) {
    store.keptColumn[c] = reinterpret_cast<int32_t*>(next);
    next += picture.components[c].blocksAcross * sizeof(int32_t);
    store.keptRow[c] = reinterpret_cast<int32_t*>(next);
    next += picture.components[c].blocksDown * sizeof(int32_t);
    // The same pass that counted now writes the numbers, so they stay below the counts used for
    // the layout.
    KeptColumns(state, c, store.keptColumn[c]);
    KeptRows(state, c, store.keptRow[c]);
  }
  return true;
}

void CloseCoefficientStore(JpegCoefficientStore& store) {
  std::free(store.memory);
  store.memory = nullptr;
  store.blocks = nullptr;
  store.nonZero = nullptr;
  store.mode = JpegStoreMode::kNone;
}

namespace {

// Indexed by the full block grid, not by kept numbers: with 100 blocks across, block (5, 2) is
// mask 205 of its component. Valid only while nonZero is set.
uint64_t& MaskOf(JpegPicture& picture, int c, int32_t bx, int32_t by) {
  return picture.store
      .nonZero[picture.store.firstMask[c] + int64_t{by} * picture.components[c].blocksAcross + bx];
}

}  // namespace

// There is one spare block, so each loan must be taken back before the next, or its mask is lost.
// Without masks the block keeps its earlier contents.
int16_t* LendSpareBlock(JpegPicture& picture, int c, int32_t bx, int32_t by) {
  JpegCoefficientStore& store = picture.store;
  if (store.nonZero) BlockOfNonZero(MaskOf(picture, c, bx, by), store.spareBlock);
  return store.spareBlock;
}

// Needs the same c, bx and by as the loan; the updated mask lets the next scan's loan show
// coefficients that became non-zero in this one.
void TakeBackSpareBlock(JpegPicture& picture, int c, int32_t bx, int32_t by) {
  JpegCoefficientStore& store = picture.store;
  if (store.nonZero) MaskOf(picture, c, bx, by) = NonZeroCoefficients(store.spareBlock);
}
