// The byte stream of the file and the one de-stuffing reader of its
// entropy-coded data, with the two ways the paths take bits from it. All of
// them move the fields of one JpegStream.
//
// De-stuffing is done in one place, NextScanByte: a 0xFF 0x00 pair is a data
// 0xFF, fill bytes are passed over, and what a marker does is the caller's
// choice: the first-scan path passes over it (a restart resets the DC
// predictors, and the byte after it is data, whatever it is); the path of
// every scan stops there and keeps the marker.
//
// The first-scan path takes bits in place, one at a time (ReadScanBit, as
// the format is usually described) or many at once through a look-ahead
// that shows the bits of the bytes already in the read buffer. Looking ahead
// never goes past a marker or the end of the buffer, so the bytes in view
// are data and stuffed 0xFF 0x00 pairs only, and taking them is stepping
// over them; everything else goes through NextScanByte. Both see restart
// markers, the end of the file and every byte at the same moment, and the
// position in the stream is all there is to its reader (which the helper
// thread's checkpoints copy). The path of every scan gathers its bits ahead
// in a JpegBitReader.
#pragma once

#include <cstdint>
#include <cstring>

#include "jpeg/jpeg_markers.h"
#include "jpeg/jpeg_state.h"

// --- Byte reader --------------------------------------------------------------------

// Opens the file for reading (only the first 255 characters of the name
// count); false when it cannot be opened.
bool OpenJpegFile(JpegStream& stream, const char* fileName);
void CloseJpegFile(JpegStream& stream);

// Fetches the bytes at readBuffer's end; false at the end of the file or on a
// read error, which counts as the end.
bool RefillJpegBuffer(JpegStream& stream);

// The next byte; 0 once the file has ended (and pastEnd is set).
inline uint8_t NextFileByte(JpegStream& stream) {
  if (stream.bufferIndex >= stream.bufferLength && !RefillJpegBuffer(stream)) {
    stream.pastEnd = true;
    return 0;
  }
  return stream.readBuffer[stream.bufferIndex++];
}

// A byte of a segment, or of the entropy-coded data: the next bit comes from
// a new byte.
inline uint8_t ReadJpegByte(JpegStream& stream) {
  ++stream.segmentBytesRead;
  stream.bitPosition = 0;
  return NextFileByte(stream);
}

// A big-endian word of a segment.
inline uint16_t ReadJpegWord(JpegStream& stream) {
  const uint8_t high = NextFileByte(stream);
  const uint8_t low = NextFileByte(stream);
  stream.segmentBytesRead += 2;
  return static_cast<uint16_t>(high << 8 | low);
}

int64_t JpegFilePosition(const JpegStream& stream);
void SeekJpegFile(JpegStream& stream, int64_t position);
// Whether the read position has reached the end of the file.
bool AtJpegFileEnd(JpegStream& stream);

// --- De-stuffing ---------------------------------------------------------------------

// What a marker in the entropy-coded data does to the reader.
enum class JpegMarkerChoice {
  kPassOver,  // the byte after the marker is the next data byte
  kStop,      // nothing after the marker is read
};

// The next byte of the entropy-coded data, read as ReadJpegByte reads: a
// 0xFF 0x00 pair is one 0xFF and the fill bytes before a marker are passed
// over. At any other marker *marker gets its code and, as `choice` says,
// the byte after it is the result, or nothing more is read (the result is
// then 0). The end of the file gives zeros, with pastEnd set; a 0xFF just
// before it is data.
template <JpegMarkerChoice choice>
inline uint8_t NextScanByte(JpegStream& stream, uint8_t* marker) {
  const uint8_t byte = ReadJpegByte(stream);
  if (byte != kMarkerPrefix) return byte;
  uint8_t next;
  do next = ReadJpegByte(stream);
  while (next == kMarkerPrefix);
  if (next == kStuffedZero) return kMarkerPrefix;
  *marker = next;
  return choice == JpegMarkerChoice::kStop ? 0 : ReadJpegByte(stream);
}

// Whether any of the eight bytes of word is 0xFF: a zero byte of the inverted
// word, which (x - 0x01...) & ~x & 0x80... finds.
inline bool HasMarkerPrefix(uint64_t word) {
  const uint64_t inverted = ~word;
  return ((inverted - 0x0101010101010101u) & ~inverted & 0x8080808080808080u) != 0;
}

// The top bit of each byte of word that is 0xFF, exactly.
inline uint64_t MarkerPrefixBytes(uint64_t word) {
  const uint64_t inverted = ~word;
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;
  const uint64_t nonZero = ((inverted & kLow7) + kLow7) | inverted;
  return ~nonZero & ~kLow7;
}

// How many bytes of word, from its first (most significant) one, come
// before the first 0xFF: 8 when none is. Exact for every byte, unlike
// HasMarkerPrefix's test, whose borrows may mark bytes before a 0xFF too.
inline int PlainBytesAhead(uint64_t word) {
  const uint64_t prefixes = MarkerPrefixBytes(word);
  return prefixes == 0 ? 8 : __builtin_clzll(prefixes) / 8;
}

// The eight bytes at the read position as one big-endian word, when all
// eight are in the read buffer and none is 0xFF, as in most of the data:
// both ways of taking bits take them so, eight at once.
inline bool LoadPlainWord(const JpegStream& stream, uint64_t* word) {
  const int32_t i = stream.bufferIndex;
  if (i + 8 > stream.bufferLength) return false;
  uint64_t bytes;
  std::memcpy(&bytes, stream.readBuffer + i, 8);
  bytes = __builtin_bswap64(bytes);
  *word = bytes;
  return !HasMarkerPrefix(bytes);
}

// --- Bit reader of the first-scan path ------------------------------------------

// The next bit of the entropy-coded data. A restart marker met while
// fetching a byte resets the scan's DC predictors.
uint8_t ReadScanBit(JpegStream& stream, JpegScan& scan);
// The next bit comes from a new byte; the rest of the current one is never
// used.
void DropRemainingBits(JpegStream& stream);

// --- Look-ahead of the first-scan path --------------------------------------------

// PeekScanBits byte by byte.
int PeekScanBitsSlowly(const JpegStream& stream, uint64_t* bits, bool* plainBytes);

// Up to 64 bits that follow, left-aligned in the result, without taking them:
// the rest of currentByte, then bytes of the read buffer up to a marker or
// the buffer's end. Returns how many bits *bits holds. *plainBytes, when
// asked for, tells whether none of the bytes in view is 0xFF.
// Seven bytes at once when none of them is 0xFF, as in most of the data.
inline __attribute__((always_inline)) int PeekScanBits(const JpegStream& stream, uint64_t* bits,
                                                       bool* plainBytes = nullptr) {
  const int32_t i = stream.bufferIndex;
  if (i + 8 <= stream.bufferLength) {
    uint64_t word;
    std::memcpy(&word, stream.readBuffer + i, 8);
    word = __builtin_bswap64(word);
    // The eighth byte is loaded, not taken: an 0xFF there does not count.
    if (!HasMarkerPrefix(word & ~uint64_t{0xFF})) {
      const int count = (8 - stream.bitPosition) & 7;
      const uint64_t rest =
          count == 0
              ? 0
              : uint64_t{static_cast<uint8_t>(stream.currentByte << stream.bitPosition)} << 56;
      *bits = rest | (word >> 8 << 8) >> count;
      if (plainBytes) *plainBytes = true;
      return count + 56;
    }
  }
  return PeekScanBitsSlowly(stream, bits, plainBytes);
}

// SkipScanBits when none of the bytes to step over is 0xFF.
inline void SkipPlainScanBits(JpegStream& stream, int n) {
  const int left = (8 - stream.bitPosition) & 7;
  if (n < left || (n == left && n > 0)) {
    stream.bitPosition = static_cast<uint8_t>((stream.bitPosition + n) & 7);
    return;
  }
  n -= left;
  const int bytes = (n + 7) / 8;
  if (bytes > 0) stream.currentByte = stream.readBuffer[stream.bufferIndex + bytes - 1];
  stream.bufferIndex += bytes;
  stream.segmentBytesRead = static_cast<uint16_t>(stream.segmentBytesRead + bytes);
  stream.bitPosition = static_cast<uint8_t>(n & 7);
}

// Takes n bits that PeekScanBits has shown, fetching bytes as ReadScanBit would.
inline void SkipScanBits(JpegStream& stream, int n) {
  const int left = (8 - stream.bitPosition) & 7;
  if (n < left || (n == left && n > 0)) {
    stream.bitPosition = static_cast<uint8_t>((stream.bitPosition + n) & 7);
    return;
  }
  n -= left;
  // The bytes in view are data bytes and 0xFF 0x00 pairs only, so fetching
  // them comes down to stepping over them.
  const uint8_t* buffer = stream.readBuffer;
  int32_t i = stream.bufferIndex;
  uint8_t byte = stream.currentByte;
  for (int bytes = (n + 7) / 8; bytes > 0; --bytes) {
    byte = buffer[i];
    i += byte == kMarkerPrefix ? 2 : 1;
  }
  stream.segmentBytesRead =
      static_cast<uint16_t>(stream.segmentBytesRead + (i - stream.bufferIndex));
  stream.bufferIndex = i;
  stream.currentByte = byte;
  stream.bitPosition = static_cast<uint8_t>(n & 7);
}

// --- Bit reader of the path of every scan ----------------------------------------

// The path of every scan reads its data with this reader: 64 bits at a time
// ahead, stuffed bytes taken as 0xFF, up to the first marker (or the end of
// the file), where it stops and keeps the marker. Past it the bits are zero
// and dataEnded tells that they were taken.

// Fills reader.bits up to at least 57 bits, or up to the marker.
void FillMarkerBits(JpegStream& stream, JpegBitReader& reader);

// The next n bits (1-32) without taking them; zeros past the marker.
inline uint32_t PeekMarkerBits(const JpegBitReader& reader, int n) {
  return static_cast<uint32_t>(reader.bits >> (64 - n));
}

// Takes n bits (0-32) that PeekMarkerBits has shown.
inline void TakeMarkerBits(JpegBitReader& reader, int n) {
  if (n > reader.count) {
    reader.dataEnded = true;
    reader.bits = 0;
    reader.count = 0;
    return;
  }
  reader.bits <<= n;
  reader.count -= n;
}

// The next n bits (0-16) as a number.
inline uint32_t ReadMarkerBits(JpegStream& stream, JpegBitReader& reader, int n) {
  if (n == 0) return 0;
  if (reader.count < n) FillMarkerBits(stream, reader);
  const uint32_t value = PeekMarkerBits(reader, n);
  TakeMarkerBits(reader, n);
  return value;
}

// The next marker: the one the reader stopped at, or else the first one
// after the current position, data bytes before it passed over. The reader
// is emptied; the stream stands behind the marker. 0 at the end of the file.
uint8_t FindNextMarker(JpegStream& stream, JpegBitReader& reader);
