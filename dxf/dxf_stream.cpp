// The line stream of the DXF reader: lines, searches, numbers and group
// codes.
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common/open_file.h"
#include "common/rounding.h"
#include "dxf/dxf_internal.h"

namespace {

constexpr uint8_t kEndOfText = 26;

[[noreturn]] __attribute__((noinline)) void FailDxfRead(int code) {
  throw DxfRunError{code, __builtin_return_address(0)};
}

// Fetches the next part of the file into readBuffer; false at its end. A
// read error ends the program with kDxfReadFailed.
bool RefillDxfBuffer(DxfReaderState& state) {
  if (state.file < 0) return false;
  for (;;) {
    const ssize_t got = read(state.file, state.readBuffer, kDxfReadBufferSize);
    if (got > 0) {
      state.bufferLength = static_cast<int32_t>(got);
      state.bufferIndex = 0;
      return true;
    }
    if (got == 0) return false;
    if (errno != EINTR) FailDxfRead(kDxfReadFailed);
  }
}

// Whether a byte can be read, refilling the buffer when it has been used up.
bool ByteAvailable(DxfReaderState& state) {
  if (state.ended) return false;
  if (state.bufferIndex < state.bufferLength) return true;
  if (RefillDxfBuffer(state)) return true;
  state.ended = true;
  return false;
}

// The next byte without taking it; kEndOfText at the end of the text.
uint8_t PeekByte(DxfReaderState& state) {
  if (!ByteAvailable(state)) return kEndOfText;
  return state.readBuffer[state.bufferIndex];
}

void AppendToLine(DxfLine& line, const uint8_t* bytes, int32_t count) {
  const int32_t kept = line.length < kMaxDxfLineText ? line.length : kMaxDxfLineText;
  const int32_t room = kMaxDxfLineText - kept;
  const int32_t copied = count < room ? count : room;
  std::memcpy(line.text + kept, bytes, static_cast<size_t>(copied));
  line.text[kept + copied] = 0;
  line.length = count > INT32_MAX - line.length ? INT32_MAX : line.length + count;
}

// Reads up to the next line end and past it, keeping the bytes in `target`
// when there is one.
void ConsumeLine(DxfReaderState& state, DxfLine* target) {
  for (;;) {
    if (!ByteAvailable(state)) return;
    const uint8_t* start = state.readBuffer + state.bufferIndex;
    const uint8_t* end = state.readBuffer + state.bufferLength;
    // Bytes above 26 end no line: one comparison each for nearly all of
    // them.
    const uint8_t* p = start;
    for (;;) {
      while (p<end&& * p> kEndOfText) ++p;
      if (p == end || *p == '\n' || *p == '\r' || *p == kEndOfText) break;
      ++p;
    }
    if (target) AppendToLine(*target, start, static_cast<int32_t>(p - start));
    state.bufferIndex += static_cast<int32_t>(p - start);
    if (p == end) continue;  // the line goes on in the next part of the file
    if (*p == kEndOfText) {
      state.ended = true;
      return;
    }
    ++state.bufferIndex;
    ++state.linesRead;
    if (*p == '\r' && PeekByte(state) == '\n') ++state.bufferIndex;
    return;
  }
}

}  // namespace

// --- Line stream --------------------------------------------------------------------

bool LineIs(const DxfLine& line, const char* text) {
  const size_t length = std::strlen(text);
  return static_cast<size_t>(line.length) == length && std::memcmp(line.text, text, length) == 0;
}

void StartDxfState(DxfReaderState& state) {
  std::memset(&state, 0, sizeof state);
  state.file = -1;
}

namespace {

// Whether the line of `length` bytes at `text` is `expected`.
bool BytesAre(const uint8_t* text, size_t length, const char* expected) {
  return length == std::strlen(expected) && std::memcmp(text, expected, length) == 0;
}

// Whether the line before the first "SECTION" of the file's first part is
// the group code 0 written without blanks. A file without a section there
// reads as every file did before.
bool WritesUnpaddedCodes(DxfReaderState& state) {
  if (!ByteAvailable(state)) return false;
  const uint8_t* p = state.readBuffer;
  const uint8_t* end = state.readBuffer + state.bufferLength;
  const uint8_t* previous = nullptr;
  size_t previousLength = 0;
  while (p < end && *p != kEndOfText) {
    const uint8_t* line = p;
    while (p < end && *p != '\n' && *p != '\r' && *p != kEndOfText) ++p;
    const size_t length = static_cast<size_t>(p - line);
    if (BytesAre(line, length, "SECTION"))
      return previous && BytesAre(previous, previousLength, "0");
    previous = line;
    previousLength = length;
    if (p < end && *p == '\r') {
      ++p;
      if (p < end && *p == '\n') ++p;
    } else if (p < end && *p == '\n') {
      ++p;
    }
  }
  return false;
}

}  // namespace

bool OpenDxfFile(DxfReaderState& state, const char* fileName) {
  state.file = OpenFileByName(fileName);
  state.bufferLength = 0;
  state.bufferIndex = 0;
  state.ended = false;
  state.linesRead = 0;
  state.unpadded = state.file >= 0 && WritesUnpaddedCodes(state);
  return state.file >= 0;
}

void RewindDxfFile(DxfReaderState& state) {
  if (state.file < 0) return;
  if (lseek(state.file, 0, SEEK_SET) != 0) FailDxfRead(kDxfReadFailed);
  state.bufferLength = 0;
  state.bufferIndex = 0;
  state.ended = false;
  state.ranOut = false;
  state.linesRead = 0;
  state.lastLineStartsEntity = false;
  state.keywordWaiting = false;
}

void CloseDxfFile(DxfReaderState& state) {
  if (state.file >= 0) close(state.file);
  state.file = -1;
}

namespace {

// In a file written without the blanks, a one- or two-digit line at a group
// code position is that code right-aligned in three columns, as a padded
// file writes it.
void PadGroupCode(const DxfReaderState& state, DxfLine& target, bool codePosition) {
  if (!state.unpadded || !codePosition || target.length < 1 || target.length > 2) return;
  for (int32_t i = 0; i < target.length; ++i)
    if (target.text[i] < '0' || target.text[i] > '9') return;
  const int32_t blanks = 3 - target.length;
  std::memmove(target.text + blanks, target.text, static_cast<size_t>(target.length) + 1);
  std::memset(target.text, ' ', static_cast<size_t>(blanks));
  target.length = 3;
}

}  // namespace

void ReadTextLine(DxfReaderState& state, DxfLine& target) {
  const bool codePosition = state.linesRead % 2 == 0;
  target.length = 0;
  target.text[0] = 0;
  ConsumeLine(state, &target);
  PadGroupCode(state, target, codePosition);
  state.lastLineStartsEntity = LineIs(target, group::kEntityStart);
}

void SkipTextLine(DxfReaderState& state) {
  ConsumeLine(state, nullptr);
  state.lastLineStartsEntity = false;
}

bool AtDxfTextEnd(DxfReaderState& state) {
  return !ByteAvailable(state);
}

bool FindLine(DxfReaderState& state, const char* code) {
  do {
    if (AtDxfTextEnd(state)) {
      state.ranOut = true;
      return false;
    }
    ReadTextLine(state, state.searchLine);
  } while (!LineIs(state.searchLine, code));
  return true;
}

bool ParseDxfNumber(const char* text, int32_t length, double* value) {
  const char* p = text;
  const char* end = text + length;
  auto digits = [&] {
    const char* from = p;
    while (p < end && *p >= '0' && *p <= '9') ++p;
    return p - from;
  };
  if (p < end && (*p == '+' || *p == '-')) ++p;
  const char* mantissa = p;
  auto count = digits();
  if (p < end && *p == '.') {
    ++p;
    count += digits();
  }
  if (count == 0) return false;
  if (p < end && (*p == 'E' || *p == 'e')) {
    ++p;
    if (p < end && (*p == '+' || *p == '-')) ++p;
    if (digits() == 0) return false;
  }
  if (p != end) return false;
  // from_chars takes no plus sign; the sign of a minus is its own.
  const char* from = text[0] == '+' ? mantissa : text;
  const auto [last, error] = std::from_chars(from, end, *value);
  if (error == std::errc::result_out_of_range) {
    // Too large or too small for a double: infinity or zero, as strtod gives.
    char copy[kMaxDxfLineText + 1];
    std::memcpy(copy, text, static_cast<size_t>(length));
    copy[length] = 0;
    *value = std::strtod(copy, nullptr);
    return true;
  }
  return error == std::errc() && last == end;
}

__attribute__((noinline)) double ReadNumber(DxfReaderState& state) {
  // Blanks, tabs and line ends first: an empty value line gives the number
  // on the next line that is not empty.
  // The empty lines passed over count as lines read (a CR LF pair as one).
  bool afterReturn = false;
  while (ByteAvailable(state) && state.readBuffer[state.bufferIndex] <= 32) {
    const uint8_t byte = state.readBuffer[state.bufferIndex];
    if (byte == kEndOfText) {
      state.ended = true;
      break;
    }
    if (byte == '\r' || (byte == '\n' && !afterReturn)) ++state.linesRead;
    afterReturn = byte == '\r';
    ++state.bufferIndex;
  }
  char run[kMaxDxfLineText + 1];
  int32_t length = 0;
  while (length < kMaxDxfLineText && ByteAvailable(state) &&
         state.readBuffer[state.bufferIndex] > 32)
    run[length++] = static_cast<char>(state.readBuffer[state.bufferIndex++]);
  double value = 0;
  if (!ParseDxfNumber(run, length, &value))
    throw DxfRunError{kDxfBadNumber, __builtin_return_address(0)};
  ConsumeLine(state, nullptr);
  state.lastLineStartsEntity = false;
  return value;
}

int32_t GroupCodeOf(const DxfLine& line) {
  const char* p = line.text;
  const char* end = line.text + (line.length < kMaxDxfLineText ? line.length : kMaxDxfLineText);
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  const bool negative = p < end && *p == '-';
  if (negative) ++p;
  int32_t code = 0;
  int digits = 0;
  while (p < end && *p >= '0' && *p <= '9' && digits < 6) {
    code = code * 10 + (*p++ - '0');
    ++digits;
  }
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  if (digits == 0 || p != end || line.length > kMaxDxfLineText) return kNotAGroupCode;
  return negative ? -code : code;
}
