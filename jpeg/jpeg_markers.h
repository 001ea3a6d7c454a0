// The marker codes of a JPEG file: the byte after a 0xFF that names a segment
// or a point in the entropy-coded data.
#pragma once

#include <cstdint>

// The byte that starts every marker; in entropy-coded data a 0xFF data byte
// is followed by kStuffedZero, and further 0xFF bytes before a marker are fill.
constexpr uint8_t kMarkerPrefix = 0xFF;
constexpr uint8_t kStuffedZero = 0x00;

enum JpegMarker : uint8_t {
  kTem = 0x01,  // for temporary use in arithmetic coding; no length
  // Frame headers, one kind per coding process.
  kSof0 = 0xC0,   // baseline
  kSof1 = 0xC1,   // extended sequential
  kSof2 = 0xC2,   // progressive
  kSof3 = 0xC3,   // lossless
  kDht = 0xC4,    // Huffman tables
  kSof5 = 0xC5,   // differential sequential
  kSof6 = 0xC6,   // differential progressive
  kSof7 = 0xC7,   // differential lossless
  kJpg = 0xC8,    // reserved for extensions
  kSof9 = 0xC9,   // extended sequential, arithmetic coding
  kSof10 = 0xCA,  // progressive, arithmetic coding
  kSof11 = 0xCB,  // lossless, arithmetic coding
  kDac = 0xCC,    // arithmetic coding conditioning
  kSof13 = 0xCD,  // differential sequential, arithmetic coding
  kSof14 = 0xCE,  // differential progressive, arithmetic coding
  kSof15 = 0xCF,  // differential lossless, arithmetic coding
  // Restart markers, numbered modulo 8 through the data; no length.
  kRst0 = 0xD0,
  kRst7 = 0xD7,
  kSoi = 0xD8,   // start of image; no length
  kEoi = 0xD9,   // end of image; no length
  kSos = 0xDA,   // scan header
  kDqt = 0xDB,   // quantisation tables
  kDnl = 0xDC,   // number of lines
  kDri = 0xDD,   // restart interval
  kDhp = 0xDE,   // hierarchical progression
  kExp = 0xDF,   // expand reference components
  kApp0 = 0xE0,  // application segments, up to kApp15
  kApp1 = 0xE1,  // Exif
  kApp14 = 0xEE,
  kApp15 = 0xEF,
  kCom = 0xFE,  // comment
};

// Every frame header kind: 0xC0-0xCF but for DHT, JPG and DAC.
inline bool IsFrameHeader(uint8_t marker) {
  return marker >= kSof0 && marker <= kSof15 && marker != kDht && marker != kJpg && marker != kDac;
}

inline bool IsRestartMarker(uint8_t marker) {
  return marker >= kRst0 && marker <= kRst7;
}
