// The path of every scan: its set-up, the scan headers checked against the
// frame and the scans before, each scan's MCUs with their restarts and the
// key, the segments between scans, and when the picture is drawn.
#include "jpeg/jpeg_every_scan.h"

#include <algorithm>

#include "jpeg/jpeg_every_entropy.h"
#include "jpeg/jpeg_every_picture.h"
#include "jpeg/jpeg_every_store.h"
#include "jpeg/jpeg_kinds.h"
#include "jpeg/jpeg_markers.h"
#include "jpeg/jpeg_placement.h"
#include "jpeg/jpeg_reconstruct.h"
#include "jpeg/jpeg_segments.h"
#include "jpeg/jpeg_stream.h"
#include "window/graph_window.h"

namespace {

// --- Scan headers -----------------------------------------------------------------------

// The frame component that a scan selects by its identifier; 0 for none.
int ComponentOfSelector(const JpegDecoderState& state, uint8_t selector) {
  for (int c = 1; c <= state.picture.componentCount; ++c)
    if (state.frame.components[c].id == selector) return c;
  return 0;
}

// picture.scan from the scan header, when the header makes sense: its
// components are the frame's, each once, with tables that exist; in a
// progressive file its band and bits follow on from the scans before (which
// also bounds the work a file can ask for). A sequential scan's band and bits
// are not looked at. Brings each coefficient's progress up to date and
// latches the quantisation table of a component's first scan.
bool StartScanOfHeader(JpegDecoderState& state) {
  const JpegScanHeader& header = state.scan.header;
  JpegPicture& picture = state.picture;
  JpegScanDecoding& scan = picture.scan;
  if (header.componentCount < 1 || header.componentCount > 4) return false;
  scan.componentCount = header.componentCount;
  for (int k = 1; k <= scan.componentCount; ++k) {
    const int c = ComponentOfSelector(state, header.selectors[k]);
    if (c == 0) return false;
    for (int j = 1; j < k; ++j)
      if (scan.component[j] == c) return false;
    scan.component[k] = static_cast<uint8_t>(c);
    scan.dcTable[k] = header.tables[k] >> 4;
    scan.acTable[k] = header.tables[k] & 15;
  }
  int first = 0, last = 63, high = 0, low = 0;
  if (!picture.progressive) {
    scan.kind = JpegScanKind::kSequential;
  } else {
    first = header.spectralStart;
    last = header.spectralEnd;
    high = header.approximation >> 4;
    low = header.approximation & 15;
    // A DC band is the DC coefficient alone; an AC band is of one component.
    if (first > last || last > 63 || (first == 0 && last != 0)) return false;
    if (first != 0 && scan.componentCount != 1) return false;
    if (low > 13 || (high != 0 && high != low + 1)) return false;
    if (first == 0)
      scan.kind = high == 0 ? JpegScanKind::kDcFirst : JpegScanKind::kDcRefine;
    else
      scan.kind = high == 0 ? JpegScanKind::kAcFirst : JpegScanKind::kAcRefine;
    for (int k = 1; k <= scan.componentCount; ++k) {
      const uint8_t* bits = picture.components[scan.component[k]].coefficientBits;
      for (int z = first; z <= last; ++z)
        if (bits[z] != (high == 0 ? kNotCoded : high)) return false;
    }
  }
  const bool dc = scan.kind == JpegScanKind::kSequential || scan.kind == JpegScanKind::kDcFirst;
  const bool ac = scan.kind != JpegScanKind::kDcFirst && scan.kind != JpegScanKind::kDcRefine;
  for (int k = 1; k <= scan.componentCount; ++k)
    if ((dc && scan.dcTable[k] > 3) || (ac && scan.acTable[k] > 3)) return false;

  scan.spectralStart = static_cast<uint8_t>(first);
  scan.spectralEnd = static_cast<uint8_t>(last);
  scan.approximationLow = static_cast<uint8_t>(low);
  for (int k = 1; k <= scan.componentCount; ++k) {
    JpegPictureComponent& component = picture.components[scan.component[k]];
    if (picture.progressive)
      std::fill(component.coefficientBits + first, component.coefficientBits + last + 1, low);
    if (!component.quantLatched) {
      const uint16_t* quant =
          state.tables.quantTables[state.frame.components[scan.component[k]].quantTableNumber & 3];
      std::copy(quant, quant + 64, component.quant);
      component.quantLatched = true;
    }
  }
  return true;
}

// --- Restarts and the key ---------------------------------------------------------------

// The blocks decoded between two looks for a key: a few tens of
// microseconds' work. Looking after every MCU would be over a million looks
// in a row for a large progressive picture, with nothing drawn in between.
constexpr int32_t kBlocksPerKeyCheck = 1024;

// Whether a waiting key stops the picture: looked for every
// kBlocksPerKeyCheck blocks, and after each MCU that plotted pixels.
bool KeyStops(JpegPicture& picture, int32_t blocks, bool plotted) {
  picture.blocksSincePoll += blocks;
  if (!plotted && picture.blocksSincePoll < kBlocksPerKeyCheck) return false;
  picture.blocksSincePoll = 0;
  if (!KeyWaiting(KeyPoll::kAtWork)) return false;
  picture.keyPressed = true;
  return true;
}

// At a restart: the bits before the marker are padding; the marker is found
// and taken when it is the one due. A damaged file may have lost or
// repeated some: one of the next two numbers is left for later (the data
// between is lost, and its MCUs stay as they are), an earlier one is passed
// over, and any other number is taken as the one due. A marker that is no
// restart (the data has ended) is left where it is.
void ReadRestartMarker(JpegDecoderState& state, const JpegEntropyDecoder& entropy) {
  JpegScanDecoding& scan = state.picture.scan;
  JpegBitReader& reader = scan.reader;
  const uint8_t due = static_cast<uint8_t>(kRst0 + scan.nextRestart);
  uint8_t left = 0;
  for (;;) {
    const uint8_t marker = FindNextMarker(state.stream, reader);
    if (marker == 0) {
      left = kEoi;
      break;
    }
    if (marker == due) break;
    if (!IsRestartMarker(marker)) {
      // Bytes that are no marker of the format are passed over.
      if (marker < kSof0) continue;
      left = marker;
      break;
    }
    const int ahead = (marker - due) & 7;
    if (ahead == 1 || ahead == 2) {
      left = marker;
      break;
    }
    if (ahead == 6 || ahead == 7) continue;
    break;
  }
  reader = {};
  reader.marker = left;
  // With a marker left, the next MCUs have no data: they are passed over up
  // to the next restart.
  reader.dataEnded = left != 0;
  scan.nextRestart = (scan.nextRestart + 1) & 7;
  entropy.restart(state);
}

// Before each MCU: the restart when one is due, and whether the MCU has
// data to decode. Without, *over tells whether none will come for the rest
// of the scan (no restart to wait for).
bool McuHasData(JpegDecoderState& state, const JpegEntropyDecoder& entropy, bool* over) {
  JpegScanDecoding& scan = state.picture.scan;
  if (scan.restartInterval != 0) {
    if (scan.mcusToRestart == 0) {
      ReadRestartMarker(state, entropy);
      scan.mcusToRestart = scan.restartInterval;
    }
    --scan.mcusToRestart;
  }
  if (!scan.reader.dataEnded) return true;
  *over = scan.restartInterval == 0 || !IsRestartMarker(scan.reader.marker);
  return false;
}

// --- Scans ------------------------------------------------------------------------------

// One block of the scan into the store, or through the spare block when a
// sparse store does not keep it: DC bits do not matter there, and a block
// within a run of empty AC bands has nothing to decode.
inline void DecodeBlockOfScan(JpegDecoderState& state, JpegBlockDecoder decode, int k, int32_t bx,
                              int32_t by) {
  JpegPicture& picture = state.picture;
  const int c = picture.scan.component[k];
  if (int16_t* block = StoredBlock(picture, c, bx, by)) {
    decode(state, k, block);
    return;
  }
  const JpegScanKind kind = picture.scan.kind;
  if (kind == JpegScanKind::kAcFirst && picture.scan.endOfBandRun > 0) {
    --picture.scan.endOfBandRun;
  } else if (kind == JpegScanKind::kAcFirst || kind == JpegScanKind::kAcRefine) {
    decode(state, k, LendSpareBlock(picture, c, bx, by));
    TakeBackSpareBlock(picture, c, bx, by);
  } else {
    decode(state, k, picture.store.spareBlock);
  }
}

void NoteMcuWithData(JpegPicture& picture, int64_t mcu) {
  picture.mcusWithData = std::max(picture.mcusWithData, mcu + 1);
}

// A scan of several components: MCUs of the frame's shape, each component's
// blocks in turn. With a store of one MCU, each MCU is drawn at once (an MCU
// without data as zero coefficients, as the store holds them).
void DecodeInterleavedScan(JpegDecoderState& state, const JpegEntropyDecoder& entropy,
                           JpegBlockDecoder decode) {
  JpegPicture& picture = state.picture;
  const JpegScanDecoding& scan = picture.scan;
  const bool oneMcu = picture.store.mode == JpegStoreMode::kOneMcu;
  int32_t mcuBlocks = 0;
  for (int k = 1; k <= scan.componentCount; ++k)
    mcuBlocks += picture.components[scan.component[k]].h * picture.components[scan.component[k]].v;
  for (int32_t my = 0; my < picture.mcusDown; ++my)
    for (int32_t mx = 0; mx < picture.mcusAcross; ++mx) {
      bool over = false;
      if (McuHasData(state, entropy, &over)) {
        for (int k = 1; k <= scan.componentCount; ++k) {
          const JpegPictureComponent& component = picture.components[scan.component[k]];
          for (int j = 0; j < component.v; ++j)
            for (int i = 0; i < component.h; ++i)
              DecodeBlockOfScan(state, decode, k, mx * component.h + i, my * component.v + j);
        }
        NoteMcuWithData(picture, int64_t{my} * picture.mcusAcross + mx);
      } else if (over) {
        return;
      } else if (oneMcu) {
        std::fill_n(&picture.store.mcuBlocks[0][0], 64 * mcuBlocks, 0);
      }
      const bool plotted = oneMcu && DrawPictureMcu(state, mx, my);
      if (KeyStops(picture, mcuBlocks, plotted)) return;
    }
}

// A scan of one component: one block per MCU, over the component's own
// samples. In a greyscale frame those are the frame's MCUs.
void DecodeOneComponentScan(JpegDecoderState& state, const JpegEntropyDecoder& entropy,
                            JpegBlockDecoder decode) {
  JpegPicture& picture = state.picture;
  const JpegPictureComponent& component = picture.components[picture.scan.component[1]];
  const bool oneMcu = picture.store.mode == JpegStoreMode::kOneMcu;
  for (int32_t by = 0; by < component.scanBlocksDown; ++by)
    for (int32_t bx = 0; bx < component.scanBlocksAcross; ++bx) {
      bool over = false;
      if (McuHasData(state, entropy, &over)) {
        DecodeBlockOfScan(state, decode, 1, bx, by);
        NoteMcuWithData(picture, int64_t{by / component.v} * picture.mcusAcross + bx / component.h);
      } else if (over) {
        return;
      } else if (oneMcu) {
        std::fill_n(picture.store.mcuBlocks[0], 64, 0);
      }
      const bool plotted = oneMcu && DrawPictureMcu(state, bx, by);
      if (KeyStops(picture, 1, plotted)) return;
    }
}

void DecodeStoredScan(JpegDecoderState& state) {
  JpegPicture& picture = state.picture;
  JpegScanDecoding& scan = picture.scan;
  if (!StartScanOfHeader(state)) {
    picture.scanRejected = true;
    return;
  }
  const JpegEntropyDecoder& entropy = EntropyDecoderOf(picture.coding);
  const JpegBlockDecoder decode = entropy.blocks[static_cast<int>(scan.kind)];
  if (!decode) return;
  ++picture.scansDecoded;
  state.stream.pastEnd = false;
  scan.reader = {};
  scan.restartInterval = state.scan.restartInterval;
  scan.mcusToRestart = scan.restartInterval;
  scan.nextRestart = 0;
  entropy.startScan(state);
  if (scan.componentCount == 1)
    DecodeOneComponentScan(state, entropy, decode);
  else
    DecodeInterleavedScan(state, entropy, decode);
  // A scan smaller than kBlocksPerKeyCheck still looks once.
  if (!picture.keyPressed && KeyWaiting(KeyPoll::kAtWork)) picture.keyPressed = true;
}

// --- Between scans ----------------------------------------------------------------------

// Reads the segments after a scan up to the next scan header: tables,
// restart intervals, comments and the rest as the marker loop reads them; a
// second frame header is passed over (the picture is laid out). False at the
// end of the image or of the file, or when a key waits.
bool ReadSegmentsToNextScan(JpegDecoderState& state) {
  JpegStream& stream = state.stream;
  for (;;) {
    const uint8_t marker = FindNextMarker(stream, state.picture.scan.reader);
    if (marker == 0 || marker == kEoi) return false;
    // Markers without a length.
    if (marker == kSoi || marker == kTem || IsRestartMarker(marker)) continue;
    const int64_t segmentStart = JpegFilePosition(stream);
    const int32_t length = std::max<int32_t>(ReadJpegWord(stream), 2);
    stream.segmentBytesRead = 0;
    stream.pastEnd = false;
    if (marker == kSos)
      ReadScanHeader(state);
    else if (!IsFrameHeader(marker))
      ReadJpegSegment(state, marker, length);
    SeekJpegFile(stream, segmentStart + length);
    if (marker == kSos) return true;
    if (KeyWaiting(KeyPoll::kAtWork)) {
      state.picture.keyPressed = true;
      return false;
    }
  }
}

}  // namespace

void DecodeEveryScan(JpegDecoderState& state, bool scanHeaderRead) {
  JpegPicture& picture = state.picture;
  if (const char* message = UnshownKindMessage(state)) {
    DrawJpegMessage(message);
    return;
  }
  LayOutPicture(state);
  if (state.frame.frameWidth == 0 || state.frame.frameHeight == 0 || !scanHeaderRead) return;
  BuildReconstructionTables(state.tables, state.fast);
  PlacePictureLines(state.frame, state.placement);
  // A sequential file whose first scan holds every component has nothing
  // more to come: it is drawn MCU by MCU as it is decoded, as the first-scan
  // path draws.
  const bool oneMcu =
      !picture.progressive && state.scan.header.componentCount == picture.componentCount;
  const JpegStorePlan plan = PlanCoefficientStore(state, oneMcu);
  if (!OpenCoefficientStore(state, plan)) {
    DrawJpegMessage(kTooLargeMessage);
    return;
  }
  if (plan.mode != JpegStoreMode::kSparse) PlanPlottedLines(state, false);
  // Drawn once, at the end: a progressive picture drawn after its first scan
  // as well was complete 14% later for a 17.9-megapixel photo and 40-80%
  // later for pictures of about the window's size (a draw costs about as
  // much as the scans of such a picture).
  for (;;) {
    DecodeStoredScan(state);
    if (picture.keyPressed || oneMcu || !ReadSegmentsToNextScan(state)) break;
  }
  if (!picture.keyPressed && !oneMcu) DrawStoredPicture(state);
  if (picture.scansDecoded == 0 && picture.scanRejected) DrawJpegMessage(kDamagedFileMessage);
  CloseCoefficientStore(picture.store);
}
