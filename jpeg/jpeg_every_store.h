// The coefficient store of the path of every scan: how a picture's
// coefficients are kept (one MCU, every block, or only the blocks that hold
// plotted pixels), its one allocation, and the way to a block.
#pragma once

#include <cstdint>

#include "jpeg/jpeg_state.h"

// The most a store may take. A picture whose every block would take more is
// kept sparse, and one whose sparse store would too is not shown: a few
// kilobytes can declare 65535 x 65535 pixels.
constexpr int64_t kJpegStoreBound = int64_t{1} << 30;

struct JpegStorePlan {
  JpegStoreMode mode;  // kNone: the picture is too large to keep
  int64_t bytes;       // to allocate
};

// How the picture's coefficients are to be kept: one MCU at a time when
// `oneMcu` (the first scan holds every component of a sequential frame),
// else every block, else (for kSparse it plans the plotted pixels, the final
// ones only) those that hold them. Needs the layout and the picture's lines
// placed (PlacePictureLines).
JpegStorePlan PlanCoefficientStore(JpegDecoderState& state, bool oneMcu);
// Makes the store of the plan, every coefficient 0; false when the memory is
// not to be had.
bool OpenCoefficientStore(JpegDecoderState& state, const JpegStorePlan& plan);
void CloseCoefficientStore(JpegCoefficientStore& store);

// The block of component c at block column bx and row by of its grid; null
// when a sparse store does not keep it.
inline int16_t* StoredBlock(JpegPicture& picture, int c, int32_t bx, int32_t by) {
  JpegCoefficientStore& store = picture.store;
  switch (store.mode) {
    case JpegStoreMode::kWhole:
      return store.blocks + 64 * (store.firstBlock[c] + int64_t{by} * store.blocksPerRow[c] + bx);
    case JpegStoreMode::kOneMcu: {
      const JpegPictureComponent& component = picture.components[c];
      return store
          .mcuBlocks[store.firstBlock[c] + by % component.v * component.h + bx % component.h];
    }
    case JpegStoreMode::kSparse: {
      const int32_t column = store.keptColumn[c][bx];
      const int32_t row = store.keptRow[c][by];
      if (column < 0 || row < 0) return nullptr;
      return store.blocks +
             64 * (store.firstBlock[c] + int64_t{row} * store.blocksPerRow[c] + column);
    }
    case JpegStoreMode::kNone:
      break;
  }
  return nullptr;
}

// For a block that a sparse store does not keep: the spare block, holding 1
// where the block's coefficients are not zero (all a refinement needs of
// them). TakeBackSpareBlock keeps which are not zero after the scan's
// decoding.
int16_t* LendSpareBlock(JpegPicture& picture, int c, int32_t bx, int32_t by);
void TakeBackSpareBlock(JpegPicture& picture, int c, int32_t bx, int32_t by);
