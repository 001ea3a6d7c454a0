// Which path draws a file, the messages of the kinds that are not shown,
// and the layout of a picture on the path of every scan.
#include "jpeg/jpeg_kinds.h"

#include <algorithm>
#include <iterator>

#include "jpeg/jpeg_markers.h"
#include "window/graph_window.h"

// Sorts a parsed file by its frame header, first scan header and colour markers: DrawsAsFirstScan
// picks the path, UnshownKindMessage gives the text for a frame that is not decoded, and
// LayOutPicture fills state.picture for the rest. LayOutPicture checks nothing itself, so it needs
// a frame for which UnshownKindMessage returned null. ColourSpaceOf serves both paths, which keeps
// the choice of path and the stored colours in agreement.
const char* const kDamagedFileMessage = "This JPEG file is damaged";
const char* const kTooLargeMessage = "This JPEG picture is too large to be shown";

namespace {

bool IsLossless(uint8_t frameKind) {
  return frameKind == kSof3 || frameKind == kSof7 || frameKind == kSof11 || frameKind == kSof15;
}

// The ranges overlap IsLossless at kSof7 and kSof15, so the order in which a caller asks the two
// decides the answer.
bool IsHierarchical(uint8_t frameKind) {
  return (frameKind >= kSof5 && frameKind <= kSof7) || (frameKind >= kSof13 && frameKind <= kSof15);
}

bool IsArithmetic(uint8_t frameKind) {
  return frameKind >= kSof9;
}

// The factors share one byte, the horizontal one in the high nibble: 0x21 gives 2 here and 1 from
// FactorV.
int FactorH(const JpegComponent& component) {
  return component.sampling >> 4;
}

int FactorV(const JpegComponent& component) {
  return component.sampling & 15;
}

}  // namespace

bool DrawsAsFirstScan(const JpegDecoderState& state, bool scanHeaderRead) {
  const JpegFrame& frame = state.frame;
  if (frame.frameKind == 0) return true;
  if (frame.frameKind != kSof0 && frame.frameKind != kSof1) return false;
  if (frame.precision != 8) return false;
  const int count = frame.declaredComponents;
  if (count != 1 && count != 3) return false;
  for (int k = 1; k <= count; ++k)
    if (frame.components[k].quantTableNumber > 3) return false;
  // One component is decoded one block per MCU whatever its factors.
  if (count == 3) {
    const JpegComponent* c = frame.components;
    for (int k = 1; k <= 3; ++k)
      if (FactorH(c[k]) < 1 || FactorH(c[k]) > 2 || FactorV(c[k]) < 1 || FactorV(c[k]) > 2)
        return false;
    // Chroma may not be finer than the first component in either direction: 2x1 with a 1x2 second
    // component fails on the vertical factor.
    for (int k = 2; k <= 3; ++k)
      if (FactorH(c[k]) > FactorH(c[1]) || FactorV(c[k]) > FactorV(c[1])) return false;
    if (ColourSpaceOf(state) != JpegColourSpace::kYCbCr) return false;
  }
  // Without a scan header the frame alone decides; the selectors are not read.
  if (!scanHeaderRead) return true;
  const JpegScanHeader& header = state.scan.header;
  // A three-component frame whose first scan holds a single component ends here and takes the path
  // of every scan.
  if (header.componentCount != count) return false;
  if (count == 3)
    for (int k = 1; k <= 3; ++k)
      if (header.selectors[k] != frame.components[k].id) return false;
  return true;
}

JpegColourSpace ColourSpaceOf(const JpegDecoderState& state) {
  const JpegFrame& frame = state.frame;
  const JpegColourMarkers& markers = state.colourMarkers;
  if (frame.componentCount == 4) {
    if (!markers.adobe) return JpegColourSpace::kCmyk;
    return markers.adobeTransform == 0 ? JpegColourSpace::kInvertedCmyk : JpegColourSpace::kYcck;
  }
  if (frame.componentCount != 3) return JpegColourSpace::kGrey;
  // JFIF outranks Adobe: with both segments present, a transform of 0 still gives YCbCr. The
  // identifiers count only when neither segment was found.
  if (markers.jfif) return JpegColourSpace::kYCbCr;
  if (markers.adobe)
    return markers.adobeTransform == 0 ? JpegColourSpace::kRgb : JpegColourSpace::kYCbCr;
  const JpegComponent* c = frame.components;
  if (c[1].id == 'R' && c[2].id == 'G' && c[3].id == 'B') return JpegColourSpace::kRgb;
  return JpegColourSpace::kYCbCr;
}

const char* UnshownKindMessage(const JpegDecoderState& state) {
  const JpegFrame& frame = state.frame;
  // Asked before the hierarchical test because kSof7 and kSof15 pass both; they get the lossless
  // message.
  if (IsLossless(frame.frameKind)) return "Lossless JPEG files are not shown";
  if (IsHierarchical(frame.frameKind)) return "Hierarchical JPEG files are not shown";
  // Must precede the general precision test below, which would report 12-bit samples as damage.
  if (frame.precision == 12) return "12-bit JPEG files are not shown";
  if (frame.declaredComponents == 2) return "JPEG files of two components are not shown";
  if (frame.frameKind == 0 || frame.precision != 8 || frame.declaredComponents == 0 ||
      frame.declaredComponents > 4)
    return kDamagedFileMessage;
  // The upper limit of 4 keeps an MCU within 32 samples a side, the size of the sampleColumn and
  // sampleRow tables and of the line masks used in drawing.
  for (int k = 1; k <= frame.componentCount; ++k) {
    const JpegComponent& component = frame.components[k];
    if (FactorH(component) < 1 || FactorH(component) > 4 || FactorV(component) < 1 ||
        FactorV(component) > 4 || component.quantTableNumber > 3)
      return kDamagedFileMessage;
  }
  return nullptr;
}

void DrawJpegMessage(const char* message) {
  DrawText(8, static_cast<int16_t>(GraphMaxY() / 2), message);
}

void LayOutPicture(JpegDecoderState& state) {
  const JpegFrame& frame = state.frame;
  JpegPicture& picture = state.picture;
  picture.coding = IsArithmetic(frame.frameKind) ? JpegCoding::kArithmetic : JpegCoding::kHuffman;
  picture.progressive = frame.frameKind == kSof2 || frame.frameKind == kSof10;
  picture.colour = ColourSpaceOf(state);
  picture.componentCount = frame.componentCount;
  // Starting from 1 keeps the divisions by these maxima valid.
  picture.maxH = picture.maxV = 1;
  for (int k = 1; k <= picture.componentCount; ++k) {
    JpegPictureComponent& component = picture.components[k];
    // The one component of a greyscale frame is the whole picture, and its
    // scan one block per MCU: its factors mean nothing.
    const bool alone = picture.componentCount == 1;
    component.h = static_cast<uint8_t>(alone ? 1 : FactorH(frame.components[k]));
    component.v = static_cast<uint8_t>(alone ? 1 : FactorV(frame.components[k]));
    picture.maxH = std::max(picture.maxH, component.h);
    picture.maxV = std::max(picture.maxV, component.v);
  }
  picture.mcuWidth = 8 * picture.maxH;
  picture.mcuHeight = 8 * picture.maxV;
  // Rounded up, so a partly filled MCU at the edge counts: a width of 100 with 16-pixel MCUs gives
  // 115 / 16 = 7.
  picture.mcusAcross = (frame.frameWidth + picture.mcuWidth - 1) / picture.mcuWidth;
  picture.mcusDown = (frame.frameHeight + picture.mcuHeight - 1) / picture.mcuHeight;
  for (int k = 1; k <= picture.componentCount; ++k) {
    JpegPictureComponent& component = picture.components[k];
    // This grid covers whole MCUs, padding included: 7 MCUs with a factor of 2 make 14 blocks.
    component.blocksAcross = picture.mcusAcross * component.h;
    component.blocksDown = picture.mcusDown * component.v;
    // The component's own samples: the picture's, scaled by its factors and
    // rounded up.
    const int32_t samplesAcross =
        (frame.frameWidth * component.h + picture.maxH - 1) / picture.maxH;
    const int32_t samplesDown = (frame.frameHeight * component.v + picture.maxV - 1) / picture.maxV;
    // Only the blocks that hold the component's own samples, as a scan of one component codes
    // them: 100 samples need 13 blocks, though the padded grid has 14.
    component.scanBlocksAcross = (samplesAcross + 7) / 8;
    component.scanBlocksDown = (samplesDown + 7) / 8;
    // Upsampling by repeating samples, as the first-scan path does for chroma.
    for (int i = 0; i < 32; ++i) {
      // With h 1 and maxH 2, columns 0 and 1 both read sample 0, and column 15 reads sample 7.
      // With equal factors each column reads its own sample.
      component.sampleColumn[i] = static_cast<uint8_t>(i * component.h / picture.maxH);
      component.sampleRow[i] = static_cast<uint8_t>(i * component.v / picture.maxV);
    }
    // Reset for each component laid out, so no progress carries over from an earlier layout.
    component.quantLatched = false;
    std::fill(std::begin(component.coefficientBits), std::end(component.coefficientBits),
              kNotCoded);
  }
}
