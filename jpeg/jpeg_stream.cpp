// The byte stream of the file (read buffer, position, seek) and the bit
// reader over the entropy-coded data.
#include "jpeg/jpeg_stream.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/open_file.h"

// --- Byte reader --------------------------------------------------------------------

bool OpenJpegFile(JpegStream& stream, const char* fileName) {
  stream.file = OpenFileByName(fileName);
  stream.bufferStart = 0;
  stream.bufferLength = 0;
  stream.bufferIndex = 0;
  stream.pastEnd = false;
  return stream.file >= 0;
}

void CloseJpegFile(JpegStream& stream) {
  if (stream.file >= 0) close(stream.file);
  stream.file = -1;
}

bool RefillJpegBuffer(JpegStream& stream) {
  if (stream.file < 0) return false;
  stream.bufferStart += stream.bufferLength;
  stream.bufferIndex = 0;
  stream.bufferLength = 0;
  ssize_t count;
  do {
    count = pread(stream.file, stream.readBuffer, kJpegReadBufferSize, stream.bufferStart);
  } while (count < 0 && errno == EINTR);
  if (count <= 0) return false;
  stream.bufferLength = static_cast<int32_t>(count);
  return true;
}

int64_t JpegFilePosition(const JpegStream& stream) {
  return stream.bufferStart + stream.bufferIndex;
}

void SeekJpegFile(JpegStream& stream, int64_t position) {
  if (position >= stream.bufferStart && position <= stream.bufferStart + stream.bufferLength) {
    stream.bufferIndex = static_cast<int32_t>(position - stream.bufferStart);
    return;
  }
  stream.bufferStart = position;
  stream.bufferLength = 0;
  stream.bufferIndex = 0;
}

bool AtJpegFileEnd(JpegStream& stream) {
  return stream.bufferIndex >= stream.bufferLength && !RefillJpegBuffer(stream);
}

// --- Bit reader ---------------------------------------------------------------------

namespace {

// Takes the next data byte into currentByte; a restart marker passed over
// on the way resets the DC predictors.
void FetchScanByte(JpegStream& stream, JpegScan& scan) {
  uint8_t marker = 0;
  stream.currentByte = NextScanByte<JpegMarkerChoice::kPassOver>(stream, &marker);
  if (IsRestartMarker(marker)) scan.dcPredictor[1] = scan.dcPredictor[2] = scan.dcPredictor[3] = 0;
}

}  // namespace

uint8_t ReadScanBit(JpegStream& stream, JpegScan& scan) {
  if (stream.bitPosition == 0) FetchScanByte(stream, scan);
  const uint8_t bit = (stream.currentByte >> (7 - stream.bitPosition)) & 1;
  stream.bitPosition = (stream.bitPosition + 1) & 7;
  return bit;
}

void DropRemainingBits(JpegStream& stream) {
  stream.bitPosition = 0;
}

// --- Look-ahead ---------------------------------------------------------------------

// Out of line: it runs only when a 0xFF lies among the bytes ahead.
__attribute__((noinline)) int PeekScanBitsSlowly(const JpegStream& stream, uint64_t* bits,
                                                 bool* plainBytes) {
  if (plainBytes) *plainBytes = false;
  uint64_t value = 0;
  int count = 0;
  if (stream.bitPosition != 0) {
    count = 8 - stream.bitPosition;
    value = uint64_t{static_cast<uint8_t>(stream.currentByte << stream.bitPosition)} << 56;
  }
  const uint8_t* buffer = stream.readBuffer;
  int32_t i = stream.bufferIndex;
  if (i + 8 <= stream.bufferLength) {
    // One 0xFF among the eight bytes, stuffed (0xFF 0x00), as is common in
    // pictures coded with the usual tables: the seven data bytes at once,
    // those after the 0x00 moved up over it.
    uint64_t word;
    std::memcpy(&word, buffer + i, 8);
    word = __builtin_bswap64(word);
    const uint64_t prefixes = MarkerPrefixBytes(word);
    const int at = __builtin_clzll(prefixes | 1) / 8;
    if ((prefixes & (prefixes - 1)) == 0 && at < 7 && (word >> (48 - 8 * at) & 0xFF) == 0) {
      const uint64_t upTo = ~uint64_t{0} << (56 - 8 * at);  // bytes 0 to `at`
      *bits = value | ((word & upTo) | (word << 8 & ~upTo)) >> 8 << 8 >> count;
      return count + 56;
    }
  }
  while (count <= 56 && i < stream.bufferLength) {
    // The plain bytes before the first 0xFF, at once: in some pictures one
    // byte in thirty is a stuffed 0xFF, and most looks ahead find one.
    if (i + 8 <= stream.bufferLength) {
      uint64_t word;
      std::memcpy(&word, buffer + i, 8);
      word = __builtin_bswap64(word);
      const int take = std::min(PlainBytesAhead(word), (64 - count) / 8);
      if (take > 0) {
        value |= (take == 8 ? word : word >> (64 - 8 * take) << (64 - 8 * take)) >> count;
        count += 8 * take;
        i += take;
        continue;
      }
    }
    const uint8_t byte = buffer[i];
    if (byte == kMarkerPrefix) {
      if (i + 1 >= stream.bufferLength || buffer[i + 1] != kStuffedZero) break;
      i += 2;
    } else {
      i += 1;
    }
    value |= uint64_t{byte} << (56 - count);
    count += 8;
  }
  *bits = value;
  return count;
}

// --- Bit reader that stops at markers ----------------------------------------------

void FillMarkerBits(JpegStream& stream, JpegBitReader& reader) {
  while (reader.count <= 56 && reader.marker == 0) {
    // Most of the data: as many whole bytes as fit, at once.
    uint64_t word;
    if (LoadPlainWord(stream, &word)) {
      const int bytes = (64 - reader.count) / 8;
      const uint64_t taken = bytes == 8 ? word : word >> (64 - 8 * bytes) << (64 - 8 * bytes);
      reader.bits |= taken >> reader.count;
      reader.count += 8 * bytes;
      stream.bufferIndex += bytes;
      continue;
    }
    const uint8_t byte = NextScanByte<JpegMarkerChoice::kStop>(stream, &reader.marker);
    // The end of the file ends the data as the end-of-image marker would.
    if (stream.pastEnd) reader.marker = kEoi;
    if (reader.marker != 0) break;
    reader.bits |= uint64_t{byte} << (56 - reader.count);
    reader.count += 8;
  }
}

uint8_t FindNextMarker(JpegStream& stream, JpegBitReader& reader) {
  uint8_t marker = reader.marker;
  reader = {};
  if (marker == kEoi && stream.pastEnd) return 0;
  while (marker == 0) {
    NextScanByte<JpegMarkerChoice::kStop>(stream, &marker);
    if (stream.pastEnd) return 0;
  }
  return marker;
}
