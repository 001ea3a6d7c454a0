// make-malformed: writes the malformed files that every real program of the
// project is run on, one folder per kind:
//
//   make-malformed FOLDER PICTURE.jpg RESTARTS.jpg PROGRESSIVE.jpg DRAWING.dxf MODEL.md2
//
// makes FOLDER/jpeg, FOLDER/dxf and FOLDER/md2 (emptied of the files of an
// earlier run first) and fills them with files whose names say what is wrong
// with them. The five files named are valid bases that most faults are cut
// into: a baseline picture, one with restart markers, a progressive one, a
// drawing and a model.
// The output depends on nothing else, so every build makes the same files.
//
// A drawing whose name starts with "bad-number-" asks for a number where the
// file holds none (or has ended): dxf-view is expected to end with its
// run-time error 106 on it. Every other file is expected to be shown, or
// left out, without harm.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "md2/md2_writer.h"

namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "make-malformed: %s\n", message.c_str());
  std::exit(1);
}

Bytes ReadBase(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  Bytes bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (bytes.empty()) Fail("cannot read the base file " + path.string());
  return bytes;
}

Bytes Text(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

Bytes Repeated(uint8_t byte, size_t count) {
  return Bytes(count, byte);
}

// Byte by byte: vector::insert of a range sets off a false -Warray-bounds in
// GCC 12's optimised builds.
void Append(Bytes& to, const Bytes& from) {
  for (uint8_t byte : from) to.push_back(byte);
}

Bytes Cat(std::initializer_list<Bytes> pieces) {
  Bytes all;
  for (const Bytes& piece : pieces) Append(all, piece);
  return all;
}

Bytes Prefix(const Bytes& bytes, size_t count) {
  return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
}

// The same bytes on every run: a fixed linear congruential sequence.
Bytes Noise(size_t count, uint32_t seed) {
  Bytes bytes(count);
  for (uint8_t& byte : bytes) {
    seed = seed * 1664525u + 1013904223u;
    byte = static_cast<uint8_t>(seed >> 24);
  }
  return bytes;
}

// One kind's folder. Names are checked to be readable and unique: lower-case
// letters, digits and dashes, and one dot before the extension (jpeg-browse
// takes everything behind the first dot as the extension).
class KindFolder {
 public:
  KindFolder(const fs::path& root, const std::string& kind, const std::string& extension)
      : folder_(root / kind), extension_(extension) {
    fs::create_directories(folder_);
    for (const fs::directory_entry& entry : fs::directory_iterator(folder_))
      if (entry.is_regular_file()) fs::remove(entry.path());
  }

  void Write(const std::string& stem, const Bytes& bytes) {
    for (char c : stem)
      if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'))
        Fail("unreadable file name \"" + stem + "\"");
    if (!names_.insert(stem).second) Fail("two files named \"" + stem + "\"");
    std::ofstream file(folder_ / (stem + "." + extension_), std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    if (!file) Fail("cannot write " + (folder_ / stem).string());
  }

 private:
  fs::path folder_;
  std::string extension_;
  std::set<std::string> names_;
};

// --- JPEG ------------------------------------------------------------------------------

constexpr uint8_t kSoi = 0xD8, kEoi = 0xD9, kSof0 = 0xC0, kDht = 0xC4, kDqt = 0xDB, kSos = 0xDA,
                  kDri = 0xDD, kCom = 0xFE, kApp0 = 0xE0, kApp14 = 0xEE, kDac = 0xCC;

std::string MarkerName(uint8_t marker) {
  switch (marker) {
    case kSoi:
      return "soi";
    case kEoi:
      return "eoi";
    case kDht:
      return "dht";
    case kDqt:
      return "dqt";
    case kSos:
      return "sos";
    case kDri:
      return "dri";
    case kCom:
      return "com";
    case kDac:
      return "dac";
    default:
      break;
  }
  if (marker >= 0xE0 && marker <= 0xEF) return "app" + std::to_string(marker - 0xE0);
  if (marker >= 0xC0 && marker <= 0xCF) return "sof" + std::to_string(marker - 0xC0);
  return "marker";
}

// A JPEG file as a list of pieces: the start marker, each marker segment with
// its marker and length, the entropy-coded data of the scan (marker 0), and the
// end marker. Faults are made by changing pieces and joining them again.
struct JpegPiece {
  uint8_t marker;
  Bytes bytes;
};
using JpegPieces = std::vector<JpegPiece>;

JpegPieces SplitJpeg(const Bytes& file) {
  JpegPieces pieces;
  size_t at = 0;
  auto need = [&](size_t count) {
    if (at + count > file.size()) Fail("the JPEG base ends inside a segment");
  };
  while (at < file.size()) {
    need(2);
    if (file[at] != 0xFF) Fail("the JPEG base has bytes between its segments");
    const uint8_t marker = file[at + 1];
    if (marker == kSoi || marker == kEoi) {
      pieces.push_back({marker, {0xFF, marker}});
      at += 2;
      continue;
    }
    need(4);
    const size_t length = size_t{file[at + 2]} << 8 | file[at + 3];
    need(2 + length);
    pieces.push_back({marker, Bytes(file.begin() + static_cast<std::ptrdiff_t>(at),
                                    file.begin() + static_cast<std::ptrdiff_t>(at + 2 + length))});
    at += 2 + length;
    if (marker == kSos) {
      // The data runs up to the next marker that is neither a stuffed 0xFF
      // nor a restart: the next scan's tables or header, or the end marker.
      const size_t start = at;
      while (at + 1 < file.size() &&
             !(file[at] == 0xFF && file[at + 1] != 0 && (file[at + 1] & 0xF8) != 0xD0))
        ++at;
      if (at + 1 >= file.size()) Fail("the JPEG base does not end with the end marker");
      pieces.push_back({0, Bytes(file.begin() + static_cast<std::ptrdiff_t>(start),
                                 file.begin() + static_cast<std::ptrdiff_t>(at))});
    }
  }
  if (pieces.empty() || pieces.front().marker != kSoi || pieces.back().marker != kEoi)
    Fail("the JPEG base is not SOI, segments and scans, EOI");
  return pieces;
}

Bytes Join(const JpegPieces& pieces) {
  Bytes file;
  for (const JpegPiece& piece : pieces) Append(file, piece.bytes);
  return file;
}

// The index of the nth (from 1) piece with the marker.
size_t Find(const JpegPieces& pieces, uint8_t marker, int nth = 1) {
  for (size_t i = 0; i < pieces.size(); ++i)
    if (pieces[i].marker == marker && --nth == 0) return i;
  Fail("the JPEG base lacks a " + MarkerName(marker) + " segment");
}

size_t FindData(const JpegPieces& pieces) {
  return Find(pieces, 0);
}

// A marker segment with its length worked out from the payload.
JpegPiece Segment(uint8_t marker, const Bytes& payload) {
  const size_t length = payload.size() + 2;
  if (length > 0xFFFF) Fail("a segment payload too long for its length field");
  return {marker,
          Cat({{0xFF, marker, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)},
               payload})};
}

Bytes Payload(const JpegPiece& piece) {
  return Bytes(piece.bytes.begin() + 4, piece.bytes.end());
}

// The segment with its length field changed and its payload as it was.
JpegPieces WithLength(JpegPieces pieces, size_t i, uint16_t length) {
  pieces[i].bytes[2] = static_cast<uint8_t>(length >> 8);
  pieces[i].bytes[3] = static_cast<uint8_t>(length);
  return pieces;
}

JpegPieces WithPayload(JpegPieces pieces, size_t i, const Bytes& payload) {
  pieces[i] = Segment(pieces[i].marker, payload);
  return pieces;
}

JpegPieces Without(JpegPieces pieces, uint8_t marker) {
  std::erase_if(pieces, [&](const JpegPiece& piece) { return piece.marker == marker; });
  return pieces;
}

JpegPieces Inserted(JpegPieces pieces, size_t before, const JpegPiece& piece) {
  pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(before), piece);
  return pieces;
}

// The frame header's payload: precision, height, width, component count, and
// three bytes (identifier, sampling factors, quantisation table) per component.
size_t FindFrame(const JpegPieces& pieces) {
  for (size_t i = 0; i < pieces.size(); ++i)
    if (pieces[i].marker >= 0xC0 && pieces[i].marker <= 0xCF && pieces[i].marker != kDht &&
        pieces[i].marker != 0xC8 && pieces[i].marker != 0xCC)
      return i;
  Fail("the JPEG base lacks a frame header");
}

JpegPieces WithFrameByte(JpegPieces pieces, size_t offset, uint8_t value) {
  const size_t frame = FindFrame(pieces);
  pieces[frame].bytes[4 + offset] = value;
  return pieces;
}

JpegPieces WithFrameSize(const JpegPieces& pieces, uint16_t width, uint16_t height) {
  JpegPieces changed = WithFrameByte(pieces, 1, static_cast<uint8_t>(height >> 8));
  changed = WithFrameByte(changed, 2, static_cast<uint8_t>(height));
  changed = WithFrameByte(changed, 3, static_cast<uint8_t>(width >> 8));
  return WithFrameByte(changed, 4, static_cast<uint8_t>(width));
}

// A piece's name in a file name: "dht-2" for the second DHT segment, "dqt" for
// the only DQT segment, "scan-data" for the entropy-coded data.
std::string PieceName(const JpegPieces& pieces, size_t i) {
  if (pieces[i].marker == 0) return "scan-data";
  int nth = 0, count = 0;
  for (size_t j = 0; j < pieces.size(); ++j) {
    if (pieces[j].marker != pieces[i].marker) continue;
    ++count;
    if (j <= i) ++nth;
  }
  const std::string name = MarkerName(pieces[i].marker);
  return count == 1 ? name : name + "-" + std::to_string(nth);
}

void WriteTruncations(KindFolder& out, const JpegPieces& pieces) {
  const Bytes file = Join(pieces);
  size_t start = 0;
  for (size_t i = 0; i + 1 < pieces.size(); ++i) {
    const size_t size = pieces[i].bytes.size();
    const std::string name = PieceName(pieces, i);
    if (pieces[i].marker == 0) {
      out.Write("truncated-after-first-scan-byte", Prefix(file, start + 1));
      out.Write("truncated-scan-quarter", Prefix(file, start + size / 4));
      out.Write("truncated-scan-half", Prefix(file, start + size / 2));
      out.Write("truncated-scan-three-quarters", Prefix(file, start + size * 3 / 4));
    } else {
      // Half way through the payload of the first segment of each kind; for
      // the frame and scan headers also inside the marker pair and inside the
      // length field.
      if (pieces[i].marker == kSof0 || pieces[i].marker == kSos) {
        out.Write("truncated-inside-" + name + "-marker", Prefix(file, start + 1));
        out.Write("truncated-inside-" + name + "-length", Prefix(file, start + 3));
      }
      if (pieces[i].marker != kSoi && i == Find(pieces, pieces[i].marker))
        out.Write("truncated-inside-" + name, Prefix(file, start + 4 + (size - 4) / 2));
      out.Write("truncated-after-" + name, Prefix(file, start + size));
    }
    start += size;
  }
  out.Write("truncated-before-eoi", Prefix(file, file.size() - 2));
  out.Write("truncated-inside-eoi-marker", Prefix(file, file.size() - 1));
}

void WriteSegmentLengths(KindFolder& out, const JpegPieces& pieces) {
  for (uint8_t marker : {kSof0, kDht, kDqt, kSos, kCom, kApp0}) {
    const size_t i = Find(pieces, marker);
    for (uint16_t length : {0, 1, 65535})
      out.Write(MarkerName(marker) + "-length-" + std::to_string(length),
                Join(WithLength(pieces, i, length)));
  }
  // Two: a segment that holds no table, though the handlers read at least one.
  for (uint8_t marker : {kDht, kDqt, kSof0, kSos})
    out.Write(MarkerName(marker) + "-length-2", Join(WithLength(pieces, Find(pieces, marker), 2)));
}

void WriteFrames(KindFolder& out, const JpegPieces& pieces) {
  out.Write("frame-65535x65535", Join(WithFrameSize(pieces, 65535, 65535)));
  out.Write("frame-65535x1", Join(WithFrameSize(pieces, 65535, 1)));
  out.Write("frame-1x65535", Join(WithFrameSize(pieces, 1, 65535)));
  out.Write("frame-0x0", Join(WithFrameSize(pieces, 0, 0)));
  // Precision 12, also marked as an extended frame.
  JpegPieces twelveBits = WithFrameByte(pieces, 0, 12);
  out.Write("precision-12-in-sof0", Join(twelveBits));
  twelveBits[Find(twelveBits, kSof0)].bytes[1] = 0xC1;
  out.Write("precision-12-in-sof1", Join(twelveBits));
  out.Write("precision-0", Join(WithFrameByte(pieces, 0, 0)));
  // Other frame kinds: drawn from every scan, or a message.
  for (const auto& [name, marker] : std::initializer_list<std::pair<const char*, uint8_t>>{
           {"progressive-sof2", 0xC2}, {"lossless-sof3", 0xC3}, {"arithmetic-sof9", 0xC9}}) {
    JpegPieces other = pieces;
    other[Find(other, kSof0)].bytes[1] = marker;
    out.Write(name, Join(other));
  }

  const size_t frame = Find(pieces, kSof0);
  const Bytes payload = Payload(pieces[frame]);
  if (payload.size() != 6 + 3 * 3) Fail("the JPEG base's frame has not three components");
  Bytes five = payload;
  five[5] = 5;
  Append(five, {4, 0x11, 0, 5, 0x11, 1});
  out.Write("frame-5-components", Join(WithPayload(pieces, frame, five)));
  Bytes one = Prefix(payload, 6 + 3);
  one[5] = 1;
  out.Write("frame-1-component-scan-3", Join(WithPayload(pieces, frame, one)));
  out.Write("frame-0-components", Join(WithFrameByte(pieces, 5, 0)));
  out.Write("frame-255-components", Join(WithFrameByte(pieces, 5, 255)));

  // Sampling factors of the first component, then of the second, beyond 1-2.
  for (const auto& [name, factors] : std::initializer_list<std::pair<const char*, uint8_t>>{
           {"0x0", 0x00}, {"3x3", 0x33}, {"15x15", 0xFF}})
    out.Write(std::string("luma-sampling-") + name, Join(WithFrameByte(pieces, 7, factors)));
  out.Write("chroma-sampling-3x3", Join(WithFrameByte(pieces, 10, 0x33)));
  // Chroma sampled more finely than luma.
  out.Write("luma-1x1-chroma-2x2", Join(WithFrameByte(WithFrameByte(pieces, 7, 0x11), 10, 0x22)));
  out.Write("frame-quant-table-7", Join(WithFrameByte(pieces, 8, 7)));
  out.Write("frame-quant-table-255", Join(WithFrameByte(pieces, 8, 255)));

  // A second frame header after the first, much larger.
  out.Write(
      "second-frame-65535x65535",
      Join(Inserted(pieces, frame + 1, WithFrameSize({pieces[frame]}, 65535, 65535).front())));
}

void WriteTables(KindFolder& out, const JpegPieces& pieces) {
  const size_t dc = Find(pieces, kDht, 1);
  const size_t ac = Find(pieces, kDht, 2);
  // Counts as high as a byte goes: the codes overflow their lengths.
  Bytes lengthOne = {0x00, 255};
  Append(lengthOne, Repeated(0, 15));
  for (int s = 0; s < 255; ++s) lengthOne.push_back(static_cast<uint8_t>(s));
  out.Write("dht-255-codes-of-length-1", Join(WithPayload(pieces, dc, lengthOne)));
  Bytes all = {0x00};
  Append(all, Repeated(255, 16));
  for (int s = 0; s < 16 * 255; ++s) all.push_back(static_cast<uint8_t>(s));
  out.Write("dht-counts-all-255", Join(WithPayload(pieces, dc, all)));
  all[0] = 0x10;
  out.Write("dht-ac-counts-all-255", Join(WithPayload(pieces, ac, all)));
  Bytes longCodes = {0x10};
  Append(longCodes, Repeated(0, 15));
  longCodes.push_back(255);
  for (int s = 0; s < 255; ++s) longCodes.push_back(static_cast<uint8_t>(255 - s));
  out.Write("dht-ac-255-codes-of-length-16", Join(WithPayload(pieces, ac, longCodes)));
  Bytes empty = {0x00};
  Append(empty, Repeated(0, 16));
  JpegPieces noCodes = pieces;
  for (size_t i = 0; i < noCodes.size(); ++i)
    if (noCodes[i].marker == kDht) {
      empty[0] = noCodes[i].bytes[4];
      noCodes[i] = Segment(kDht, empty);
    }
  out.Write("dht-all-tables-without-codes", Join(noCodes));
  // Class and table number bytes beyond the four tables of each class.
  for (const auto& [name, classAndTable] : std::initializer_list<std::pair<const char*, uint8_t>>{
           {"table-4", 0x04}, {"table-15", 0x0F}, {"class-2", 0x20}, {"class-15-table-15", 0xFF}}) {
    JpegPieces changed = pieces;
    changed[dc].bytes[4] = classAndTable;
    out.Write(std::string("dht-") + name, Join(changed));
  }

  const size_t quant = Find(pieces, kDqt);
  for (const auto& [name, precisionAndTable] :
       std::initializer_list<std::pair<const char*, uint8_t>>{{"table-4", 0x04},
                                                              {"table-15", 0x0F},
                                                              {"precision-16-bit", 0x10},
                                                              {"precision-15", 0xF0}}) {
    JpegPieces changed = pieces;
    changed[quant].bytes[4] = precisionAndTable;
    out.Write(std::string("dqt-") + name, Join(changed));
  }
  for (uint8_t value : {0, 255}) {
    Bytes table = {0x00};
    Append(table, Repeated(value, 64));
    out.Write("dqt-values-" + std::to_string(value), Join(WithPayload(pieces, quant, table)));
  }
  Bytes wide = {0x10};
  Append(wide, Repeated(0xFF, 128));
  out.Write("dqt-16-bit-values-65535", Join(WithPayload(pieces, quant, wide)));
}

void WriteScans(KindFolder& out, const JpegPieces& pieces) {
  const size_t scan = Find(pieces, kSos);
  const Bytes header = Payload(pieces[scan]);
  if (header.size() != 1 + 2 * 3 + 3) Fail("the JPEG base's scan has not three components");
  // Payload: count, two bytes (selector, tables) per component, then three
  // bytes that only progressive scans use.
  auto withScanByte = [&](size_t offset, uint8_t value) {
    JpegPieces changed = pieces;
    changed[scan].bytes[4 + offset] = value;
    return Join(changed);
  };
  out.Write("scan-component-not-in-frame", withScanByte(1, 9));
  out.Write("scan-table-numbers-15", withScanByte(2, 0xFF));
  out.Write("scan-0-components", withScanByte(0, 0));
  out.Write("scan-255-components", withScanByte(0, 255));
  Bytes five = {5};
  for (uint8_t c = 1; c <= 5; ++c) Append(five, {c, 0x11});
  Append(five, {0, 63, 0});
  out.Write("scan-5-components", Join(WithPayload(pieces, scan, five)));
  Bytes one = {1, header[1], header[2], 0, 63, 0};
  out.Write("frame-3-components-scan-1", Join(WithPayload(pieces, scan, one)));
  out.Write("scan-progressive-selection", withScanByte(7, 1));

  const size_t data = FindData(pieces);
  const Bytes& bytes = pieces[data].bytes;
  auto withData = [&](const Bytes& replacement) {
    JpegPieces changed = pieces;
    changed[data].bytes = replacement;
    return Join(changed);
  };
  out.Write("scan-data-empty", withData({}));
  out.Write("scan-data-all-ff", withData(Repeated(0xFF, bytes.size())));
  out.Write("scan-data-all-zero", withData(Repeated(0, bytes.size())));
  out.Write("scan-data-noise", withData(Noise(bytes.size(), 7)));
  Bytes stuffed;
  for (size_t i = 0; i < bytes.size(); ++i) Append(stuffed, {0xFF, 0x00});
  out.Write("scan-data-stuffed-ff-only", withData(stuffed));
  const Bytes half = Prefix(bytes, bytes.size() / 2);
  out.Write("scan-data-eoi-half-way", withData(Cat({half, {0xFF, kEoi}, bytes})));
  out.Write("scan-data-dht-marker-half-way", withData(Cat({half, {0xFF, kDht, 0, 2}, bytes})));
  out.Write("scan-data-ff-run-half-way", withData(Cat({half, Repeated(0xFF, 4096), bytes})));
  out.Write("scan-data-16-kib-noise", withData(Noise(16384, 11)));

  out.Write("no-sof", Join(Without(pieces, kSof0)));
  out.Write("no-dht", Join(Without(pieces, kDht)));
  out.Write("no-dqt", Join(Without(pieces, kDqt)));
  JpegPieces scanFirst = Without(pieces, kSof0);
  scanFirst = Inserted(scanFirst, Find(scanFirst, 0) + 1, pieces[Find(pieces, kSof0)]);
  out.Write("sos-before-sof", Join(scanFirst));
}

// The restart base has a DRI segment and RST markers in its data.
void WriteRestarts(KindFolder& out, const JpegPieces& restarts, const JpegPieces& plain) {
  const size_t data = FindData(restarts);
  const Bytes& bytes = restarts[data].bytes;
  Bytes missing, misnumbered, doubled;
  int markers = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const bool restart =
        bytes[i] == 0xFF && i + 1 < bytes.size() && bytes[i + 1] >= 0xD0 && bytes[i + 1] <= 0xD7;
    if (!restart) {
      missing.push_back(bytes[i]);
      misnumbered.push_back(bytes[i]);
      doubled.push_back(bytes[i]);
      continue;
    }
    ++markers;
    Append(misnumbered, {0xFF, static_cast<uint8_t>(0xD0 | ((bytes[i + 1] + 3) & 7))});
    Append(doubled, {0xFF, bytes[i + 1], 0xFF, bytes[i + 1]});
    ++i;
  }
  if (markers == 0) Fail("the restart base has no restart markers");
  auto withData = [&](const Bytes& replacement) {
    JpegPieces changed = restarts;
    changed[data].bytes = replacement;
    return Join(changed);
  };
  out.Write("restart-markers-missing", withData(missing));
  out.Write("restart-markers-misnumbered", withData(misnumbered));
  out.Write("restart-markers-doubled", withData(doubled));

  const size_t interval = Find(restarts, kDri);
  for (uint16_t mcus : {0, 1, 65535}) {
    JpegPieces changed = restarts;
    changed[interval] =
        Segment(kDri, {static_cast<uint8_t>(mcus >> 8), static_cast<uint8_t>(mcus)});
    out.Write("restart-interval-" + std::to_string(mcus), Join(changed));
  }
  for (uint16_t length : {0, 65535})
    out.Write("dri-length-" + std::to_string(length), Join(WithLength(restarts, interval, length)));
  // Cut right after the first restart marker, and between its two bytes.
  size_t first = 0;
  while (!(bytes[first] == 0xFF && bytes[first + 1] >= 0xD0 && bytes[first + 1] <= 0xD7)) ++first;
  JpegPieces cut = restarts;
  cut.resize(data);
  const Bytes head = Join(cut);
  out.Write("truncated-after-restart-marker", Cat({head, Prefix(bytes, first + 2)}));
  out.Write("truncated-inside-restart-marker", Cat({head, Prefix(bytes, first + 1)}));
  // A restart every MCU in a file without a single marker.
  out.Write("restart-interval-1-without-markers",
            Join(Inserted(plain, Find(plain, kSos), Segment(kDri, {0, 1}))));
}

// The base as an arithmetic-coded frame (its Huffman-coded data decodes to
// noise) with a DAC segment before the scan: the segment damaged, and the
// data cut short.
void WriteArithmetic(KindFolder& out, const JpegPieces& pieces) {
  constexpr uint8_t kSof9 = 0xC9, kDac = 0xCC;
  JpegPieces arithmetic = pieces;
  arithmetic[Find(arithmetic, kSof0)].bytes[1] = kSof9;
  const size_t scan = Find(arithmetic, kSos);
  // Payload: class << 4 | table, then the value (DC: upper << 4 | lower
  // threshold; AC: the split), per table.
  auto withDac = [&](const Bytes& payload) {
    return Join(Inserted(arithmetic, scan, Segment(kDac, payload)));
  };
  out.Write("arithmetic-dac-defaults", withDac({0x00, 0x10, 0x10, 0x05}));
  out.Write("arithmetic-dac-dc-lower-above-upper", withDac({0x00, 0x0F}));
  out.Write("arithmetic-dac-dc-thresholds-15", withDac({0x00, 0xFF}));
  out.Write("arithmetic-dac-ac-split-0", withDac({0x10, 0x00}));
  out.Write("arithmetic-dac-ac-split-255", withDac({0x10, 0xFF}));
  out.Write("arithmetic-dac-table-4", withDac({0x04, 0x10}));
  out.Write("arithmetic-dac-class-15-table-15", withDac({0xFF, 0xFF}));
  out.Write("arithmetic-dac-odd-length", withDac({0x00, 0x10, 0x10}));
  const JpegPieces dac = Inserted(arithmetic, scan, Segment(kDac, {0x00, 0x10}));
  for (uint16_t length : {0, 2, 65535})
    out.Write("arithmetic-dac-length-" + std::to_string(length),
              Join(WithLength(dac, scan, length)));
  const size_t data = FindData(arithmetic);
  const Bytes& bytes = arithmetic[data].bytes;
  JpegPieces cut = arithmetic;
  cut.resize(data + 1);
  cut[data].bytes = Prefix(bytes, bytes.size() / 2);
  out.Write("arithmetic-data-cut-half-way", Join(cut));
  cut[data].bytes = Prefix(bytes, 1);
  out.Write("arithmetic-data-cut-after-one-byte", Join(cut));
  JpegPieces zeros = arithmetic;
  zeros[data].bytes = Repeated(0, bytes.size());
  out.Write("arithmetic-data-all-zero", Join(zeros));
}

void WriteWholeFiles(KindFolder& out, const JpegPieces& pieces) {
  const Bytes file = Join(pieces);
  out.Write("empty", {});
  out.Write("one-byte-ff", {0xFF});
  out.Write("one-byte-00", {0x00});
  out.Write("only-soi", {0xFF, kSoi});
  out.Write("only-eoi", {0xFF, kEoi});
  out.Write("no-soi", Bytes(file.begin() + 2, file.end()));
  out.Write("soi-then-ff-run", Cat({{0xFF, kSoi}, Repeated(0xFF, 65536)}));
  out.Write("ff-run-only", Repeated(0xFF, 4096));
  out.Write("zeros-only", Repeated(0x00, 4096));
  out.Write("noise-only", Noise(4096, 3));
  // Fill bytes before every marker, which a marker may have any number of.
  JpegPieces filled = pieces;
  for (JpegPiece& piece : filled)
    if (piece.marker != 0) piece.bytes = Cat({Repeated(0xFF, 7), piece.bytes});
  out.Write("fill-bytes-before-every-marker", Join(filled));
  // The largest comment a segment holds, every byte value in turn.
  Bytes comment(65533);
  for (size_t i = 0; i < comment.size(); ++i) comment[i] = static_cast<uint8_t>(i);
  out.Write("com-65533-bytes", Join(Inserted(pieces, 1, Segment(kCom, comment))));
}

// The progressive base: scans of DC and AC bands, first and refining, with
// tables between them. Its faults reach the path of every scan.
void WriteProgressiveFiles(KindFolder& out, const JpegPieces& pieces) {
  const Bytes file = Join(pieces);
  std::vector<size_t> scans;  // the pieces of the scan headers
  for (size_t i = 0; i < pieces.size(); ++i)
    if (pieces[i].marker == kSos) scans.push_back(i);
  if (scans.size() < 4) Fail("the progressive base has fewer than four scans");
  // Cut in the middle of each scan's data and after it.
  size_t start = 0;
  for (size_t i = 0, scan = 0; i + 1 < pieces.size(); ++i) {
    const size_t size = pieces[i].bytes.size();
    if (pieces[i].marker == 0) {
      ++scan;
      out.Write("progressive-cut-inside-scan-" + std::to_string(scan),
                Prefix(file, start + size / 2));
      out.Write("progressive-cut-after-scan-" + std::to_string(scan), Prefix(file, start + size));
    }
    start += size;
  }

  // Scan header bytes: count, a selector and tables per component, then Ss,
  // Se and Ah/Al.
  auto withScanBytes = [&](size_t nth, std::initializer_list<std::pair<size_t, uint8_t>> bytes) {
    JpegPieces changed = pieces;
    Bytes& header = changed[scans[nth]].bytes;
    const size_t bands = 4 + 1 + 2 * size_t{header[4]};
    for (const auto& [offset, value] : bytes) header[bands + offset] = value;
    return Join(changed);
  };
  // Scan 1 is the first DC scan of every component, scan 2 an AC band of one.
  out.Write("progressive-dc-scan-with-ac-band", withScanBytes(0, {{1, 5}}));
  out.Write("progressive-ac-band-start-after-end", withScanBytes(1, {{0, 9}, {1, 3}}));
  out.Write("progressive-ac-band-end-64", withScanBytes(1, {{1, 64}}));
  out.Write("progressive-ac-band-end-255", withScanBytes(1, {{0, 1}, {1, 255}}));
  out.Write("progressive-ac-band-start-0", withScanBytes(1, {{0, 0}}));
  out.Write("progressive-al-13", withScanBytes(0, {{2, 0x0D}}));
  out.Write("progressive-al-15", withScanBytes(0, {{2, 0x0F}}));
  out.Write("progressive-ah-15-al-14", withScanBytes(1, {{2, 0xFE}}));
  out.Write("progressive-refinement-first", withScanBytes(1, {{2, 0x21}}));
  out.Write("progressive-ah-not-al-plus-1", withScanBytes(scans.size() - 1, {{2, 0x30}}));
  out.Write("progressive-every-scan-the-same-band", [&] {
    JpegPieces changed = pieces;
    for (size_t i = 1; i < scans.size(); ++i) changed[scans[i]].bytes = pieces[scans[1]].bytes;
    return Join(changed);
  }());
  // An AC band of three components.
  {
    JpegPieces changed = pieces;
    changed[scans[1]] = pieces[scans[0]];
    Bytes& header = changed[scans[1]].bytes;
    header[header.size() - 3] = 1;
    header[header.size() - 2] = 5;
    out.Write("progressive-ac-band-of-three-components", Join(changed));
  }

  // Sizes and factors.
  out.Write("progressive-65535x65535", Join(WithFrameSize(pieces, 65535, 65535)));
  out.Write("progressive-65535x1", Join(WithFrameSize(pieces, 65535, 1)));
  out.Write("progressive-1x65535", Join(WithFrameSize(pieces, 1, 65535)));
  out.Write("progressive-22500x33300", Join(WithFrameSize(pieces, 22500, 33300)));
  for (const auto& [name, factors] : std::initializer_list<std::pair<const char*, uint8_t>>{
           {"0x0", 0x00}, {"3x3", 0x33}, {"4x4", 0x44}, {"4x1", 0x41}, {"15x15", 0xFF}}) {
    out.Write(std::string("progressive-luma-sampling-") + name,
              Join(WithFrameByte(pieces, 7, factors)));
    out.Write(std::string("progressive-chroma-sampling-") + name,
              Join(WithFrameByte(pieces, 10, factors)));
  }
  out.Write("progressive-every-sampling-4x4",
            Join(WithFrameByte(WithFrameByte(WithFrameByte(pieces, 7, 0x44), 10, 0x44), 13, 0x44)));

  // Four components without an Adobe segment (CMYK), the fourth in no scan;
  // and with Adobe's segment saying YCCK.
  const size_t frame = FindFrame(pieces);
  Bytes four = Payload(pieces[frame]);
  four[5] = 4;
  Append(four, {4, 0x11, 0});
  const JpegPieces cmyk = WithPayload(pieces, frame, four);
  out.Write("progressive-4-components-without-adobe", Join(cmyk));
  const Bytes adobe = Cat({Text("Adobe"), {0, 100, 0, 0, 0, 0, 2}});
  out.Write("progressive-4-components-adobe-ycck",
            Join(Inserted(cmyk, frame, Segment(kApp14, adobe))));
  out.Write("progressive-adobe-rgb",
            Join(Inserted(pieces, frame,
                          Segment(kApp14, Cat({Text("Adobe"), {0, 100, 0, 0, 0, 0, 0}})))));
  out.Write("progressive-adobe-segment-cut",
            Join(Inserted(pieces, frame, Segment(kApp14, Text("Ado")))));

  // Tables between scans: a quantisation table of zeros and Huffman tables
  // without codes or with 255 codes of length 1, a restart every MCU that
  // no marker follows, and a second frame header.
  Bytes zeros = {0x00};
  Append(zeros, Repeated(0, 64));
  out.Write("progressive-dqt-zeros-between-scans",
            Join(Inserted(pieces, scans[1], Segment(kDqt, zeros))));
  for (uint8_t tableClass : {0x00, 0x10, 0x11}) {
    Bytes empty = {tableClass};
    Append(empty, Repeated(0, 16));
    Bytes lengthOne = {tableClass, 255};
    Append(lengthOne, Repeated(0, 15));
    for (int symbol = 0; symbol < 255; ++symbol) lengthOne.push_back(static_cast<uint8_t>(symbol));
    const std::string table =
        std::to_string(tableClass >> 4) + "-" + std::to_string(tableClass & 15);
    out.Write("progressive-dht-" + table + "-without-codes-between-scans",
              Join(Inserted(pieces, scans[2], Segment(kDht, empty))));
    out.Write("progressive-dht-" + table + "-255-codes-between-scans",
              Join(Inserted(pieces, scans[2], Segment(kDht, lengthOne))));
  }
  out.Write("progressive-dri-1-between-scans",
            Join(Inserted(pieces, scans[2], Segment(kDri, {0, 1}))));
  out.Write("progressive-second-frame-between-scans",
            Join(Inserted(pieces, scans[2], WithFrameSize({pieces[frame]}, 65535, 65535).front())));
  out.Write("progressive-eoi-after-first-scan",
            Join(Inserted(pieces, scans[1], {kEoi, {0xFF, kEoi}})));

  // Arithmetic-coded frames with conditioning tables, damaged ones too.
  JpegPieces arithmetic = pieces;
  arithmetic[frame].bytes[1] = 0xCA;
  arithmetic = Inserted(arithmetic, frame + 1, Segment(kDac, {0x00, 0x10, 0x10, 0x05}));
  out.Write("arithmetic-sof10-with-dac", Join(arithmetic));
  arithmetic[frame].bytes[1] = 0xC9;
  out.Write("arithmetic-sof9-with-dac", Join(arithmetic));
  out.Write("dac-in-huffman-file",
            Join(Inserted(pieces, frame + 1, Segment(kDac, {0xFF, 0xFF, 0x1F, 0x00}))));
  out.Write("dac-cut", Join(Inserted(pieces, frame + 1, Segment(kDac, {0x00}))));
  // Lossless and hierarchical frames.
  for (const auto& [name, marker] :
       std::initializer_list<std::pair<const char*, uint8_t>>{{"hierarchical-sof5", 0xC5},
                                                              {"lossless-sof7", 0xC7},
                                                              {"lossless-sof11", 0xCB},
                                                              {"hierarchical-sof13", 0xCD}}) {
    JpegPieces other = pieces;
    other[frame].bytes[1] = marker;
    out.Write(name, Join(other));
  }
  out.Write("progressive-precision-12", Join(WithFrameByte(pieces, 0, 12)));
}

void WriteJpegFiles(const fs::path& root, const Bytes& pictureBase, const Bytes& restartBase,
                    const Bytes& progressiveBase) {
  KindFolder out(root, "jpeg", "jpg");
  const JpegPieces picture = SplitJpeg(pictureBase);
  const JpegPieces restarts = SplitJpeg(restartBase);
  // The base with a comment, so that the comment segment can be damaged too.
  const JpegPieces withComment =
      Inserted(picture, Find(picture, kApp0) + 1, Segment(kCom, Text("made to be damaged")));
  WriteTruncations(out, withComment);
  WriteSegmentLengths(out, withComment);
  WriteFrames(out, picture);
  WriteTables(out, picture);
  WriteScans(out, picture);
  WriteRestarts(out, restarts, picture);
  WriteArithmetic(out, picture);
  WriteWholeFiles(out, picture);
  WriteProgressiveFiles(out, SplitJpeg(progressiveBase));
}

// --- DXF -------------------------------------------------------------------------------

// Group code lines as the reader compares them: right-aligned in three columns.
std::string Group(int code, const std::string& value) {
  std::string line = std::to_string(code);
  line.insert(0, 3 - line.size(), ' ');
  return line + "\n" + value + "\n";
}

std::string Keyword(const std::string& keyword) {
  return Group(0, keyword);
}

std::string Extents(const std::string& minX, const std::string& minY, const std::string& maxX,
                    const std::string& maxY) {
  return Keyword("SECTION") + Group(2, "HEADER") + Group(9, "$EXTMIN") + Group(10, minX) +
         Group(20, minY) + Group(30, "0.0") + Group(9, "$EXTMAX") + Group(10, maxX) +
         Group(20, maxY) + Group(30, "0.0") + Keyword("ENDSEC");
}

std::string Entities(const std::string& entities) {
  return Keyword("SECTION") + Group(2, "ENTITIES") + entities + Keyword("ENDSEC") + Keyword("EOF");
}

// One entity of every kind the reader draws, every number of it `v`.
std::string EveryEntity(const std::string& v) {
  const std::string layer = Group(8, "0");
  const std::string point = Group(10, v) + Group(20, v) + Group(30, v);
  return Keyword("LINE") + layer + point + Group(11, v) + Group(21, v) + Group(31, v) +
         Keyword("CIRCLE") + layer + point + Group(40, v) + Keyword("ARC") + layer + point +
         Group(40, v) + Group(50, v) + Group(51, v) + Keyword("POINT") + layer + point +
         Keyword("TEXT") + layer + point + Group(40, v) + Group(1, "text") + Group(50, v) +
         Keyword("MTEXT") + layer + point + Group(40, v) + Group(1, "mtext") + Group(50, v) +
         Keyword("POLYLINE") + Group(5, "49") + layer + Group(66, "1") + point + Keyword("VERTEX") +
         Group(5, "21") + layer + point + Keyword("VERTEX") + Group(5, "22") + layer + point +
         Group(42, v) + Group(70, v) + Keyword("VERTEX") + layer + point + Group(70, "128") +
         Group(71, v) + Group(72, v) + Group(73, v) + Keyword("SEQEND") + Keyword("POLYLINE") +
         layer + Group(70, v) + Group(71, v) + Group(72, v) + Keyword("VERTEX") + layer + point +
         Keyword("SEQEND") + Keyword("LWPOLYLINE") + Group(5, "49") + layer + Group(90, "2") +
         Group(10, v) + Group(20, v) + Group(10, v) + Group(20, v) + Keyword("SOLID") + layer +
         point + Group(11, v) + Group(21, v) + Group(31, v) + Group(12, v) + Group(22, v) +
         Group(32, v) + Group(13, v) + Group(23, v) + Group(33, v) + Keyword("3DFACE") + layer +
         Group(70, v) + point + Group(11, v) + Group(21, v) + Group(31, v) + Group(12, v) +
         Group(22, v) + Group(32, v) + Group(13, v) + Group(23, v) + Group(33, v) + Group(70, v) +
         Keyword("ELLIPSE") + layer + point + Group(11, v) + Group(21, v) + Group(31, v) +
         Group(40, v) + Group(41, v) + Group(42, v) + Group(210, v) + Group(220, v) +
         Group(230, v) + Keyword("SPLINE") + layer + Group(71, v) + Group(40, v) + Group(40, v) +
         Group(41, v) + point + point + Group(11, v) + Group(21, v) + Keyword("INSERT") + layer +
         Group(2, "EVERY") + point + Group(41, v) + Group(42, v) + Group(50, v) + Group(70, "2") +
         Group(71, "2") + Group(44, v) + Group(45, v) + Group(230, v) + Keyword("HATCH") + layer +
         Group(70, "0") + Group(91, "1") + Group(92, "2") + Group(72, "1") + Group(93, "3") +
         Group(10, v) + Group(20, v) + Group(42, v) + Group(10, "0") + Group(20, "0") +
         Group(10, v) + Group(20, "0") + Group(97, "0") + Group(75, "0") + Group(78, "1") +
         Group(53, v) + Group(43, v) + Group(44, v) + Group(45, v) + Group(46, v) + Group(79, "1") +
         Group(49, v) + Keyword("LWPOLYLINE") + layer + Group(10, "0") + Group(20, "0") +
         Group(42, v) + Group(10, v) + Group(20, v);
}

// A block named EVERY that EveryEntity's insert places: a line and an arc.
std::string EveryBlock(const std::string& v) {
  return Keyword("SECTION") + Group(2, "BLOCKS") + Keyword("BLOCK") + Group(2, "EVERY") +
         Group(10, v) + Group(20, v) + Keyword("LINE") + Group(10, "0") + Group(20, "0") +
         Group(11, v) + Group(21, v) + Keyword("ARC") + Group(10, "0") + Group(20, "0") +
         Group(40, v) + Group(50, v) + Group(51, "90") + Keyword("ENDBLK") + Keyword("ENDSEC");
}

// The text as a writer that leaves out the blanks before its group codes
// writes it: the 1st, 3rd, 5th, ... line without its leading blanks.
std::string Unpadded(const std::string& text) {
  std::string out;
  bool codeLine = true;
  bool lineStart = true;
  for (char c : text) {
    if (c == '\n') {
      out += c;
      codeLine = !codeLine;
      lineStart = true;
      continue;
    }
    if (codeLine && lineStart && c == ' ') continue;
    lineStart = false;
    out += c;
  }
  return out;
}

// Each entity kind as a file's last words: the file ends right after its
// keyword, and right after the first group code whose number the reader
// wants (which is the end of the file where a number is due).
struct EntityStart {
  const char* name;
  std::string keywordOnly;
  std::string upToNumber;
};

std::vector<EntityStart> EntityStarts() {
  const std::string layer = Group(8, "0");
  const std::string polyline =
      Keyword("POLYLINE") + Group(5, "49") + layer + Group(10, "0") + Group(20, "0");
  const std::string vertex = Keyword("VERTEX") + Group(5, "21") + layer;
  const std::string corners = Group(10, "0") + Group(20, "0") + Group(11, "1") + Group(21, "1") +
                              Group(12, "1") + Group(22, "0") + Group(13, "0") + Group(23, "0");
  return {
      {"line", Keyword("LINE"), Keyword("LINE") + layer + " 10\n"},
      {"circle", Keyword("CIRCLE"), Keyword("CIRCLE") + layer + " 10\n"},
      {"arc", Keyword("ARC"), Keyword("ARC") + layer + Group(10, "1") + Group(20, "1") + " 40\n"},
      {"point", Keyword("POINT"), Keyword("POINT") + layer + " 10\n"},
      {"text", Keyword("TEXT"), Keyword("TEXT") + layer + " 10\n"},
      {"mtext", Keyword("MTEXT"), Keyword("MTEXT") + layer + " 10\n"},
      {"polyline", Keyword("POLYLINE"), Keyword("POLYLINE") + Group(5, "49") + layer + " 10\n"},
      {"vertex", polyline + Keyword("VERTEX"), polyline + vertex + " 10\n"},
      {"seqend", polyline + vertex + Group(10, "5") + Group(20, "5") + Keyword("SEQEND"), ""},
      {"lwpolyline", Keyword("LWPOLYLINE"),
       Keyword("LWPOLYLINE") + Group(5, "4A") + layer + Group(90, "2") + " 10\n"},
      {"solid", Keyword("SOLID"),
       Keyword("SOLID") + layer + Group(10, "0") + Group(20, "0") + Group(11, "1") +
           Group(21, "1") + " 12\n"},
      {"3dface", Keyword("3DFACE"), Keyword("3DFACE") + layer + " 10\n"},
      {"3dface-flags", Keyword("3DFACE") + corners, Keyword("3DFACE") + layer + corners + " 70\n"},
      {"extmin", Group(9, "$EXTMIN"), Group(9, "$EXTMIN") + " 10\n"},
      {"extmax", Group(9, "$EXTMAX"),
       Group(9, "$EXTMIN") + Group(10, "0") + Group(20, "0") + Group(9, "$EXTMAX") + " 10\n"},
  };
}

// The sample with every line end replaced.
std::string WithLineEnds(const std::string& text, const std::string& end) {
  std::string changed;
  for (char c : text)
    if (c == '\n')
      changed += end;
    else
      changed += c;
  return changed;
}

// A block of the name and entities, in a BLOCKS section of its own.
std::string Block(const std::string& name, const std::string& entities) {
  return Keyword("SECTION") + Group(2, "BLOCKS") + Keyword("BLOCK") + Group(2, name) +
         Group(10, "0") + Group(20, "0") + entities + Keyword("ENDBLK") + Keyword("ENDSEC");
}

std::string Insert(const std::string& name, const std::string& more = "") {
  return Keyword("INSERT") + Group(2, name) + Group(10, "1") + Group(20, "1") + more;
}

// Blocks, curves, hatches and texts that make no sense or far too much
// work: each ends as a drawing, within the reader's limits.
template <class Write>
void WriteDxfStructureFiles(Write write) {
  // Blocks that place each other, and a chain deeper than references nest.
  write("blocks-cycle", Block("A", Keyword("LINE") + Group(10, "0") + Group(20, "0") +
                                       Group(11, "5") + Group(21, "5") + Insert("B")) +
                            Block("B", Insert("A") + Insert("B")) + Entities(Insert("A")));
  std::string chain;
  for (int i = 0; i < 40; ++i)
    chain += Block("L" + std::to_string(i), Keyword("POINT") + Group(10, "0") + Group(20, "0") +
                                                Insert("L" + std::to_string(i + 1)));
  write("blocks-deeper-than-16", chain + Entities(Insert("L0")));
  // A layer and a second block inside a block's definition: what is kept
  // for them must not fall among the first block's entities (it did, and
  // walking those entities never ended).
  write("blocks-holding-a-layer-and-a-block",
        Block("OUTER", Keyword("LINE") + Group(10, "0") + Group(20, "0") + Group(11, "5") +
                           Group(21, "5") + Keyword("LAYER") + Group(2, "HIDDEN") +
                           Group(62, "-7") + Keyword("BLOCK") + Group(2, "INNER") +
                           Keyword("POINT") + Group(10, "1") + Group(20, "1")) +
            Entities(Insert("OUTER") + Insert("INNER")));
  // 65535 by 65535 references of a point, and of an empty block: the first
  // stops at the placed entities' limit (a point, which both styles draw
  // alike: 20 million sketched lines would take half a minute), the second
  // places nothing.
  const std::string array =
      Group(70, "65535") + Group(71, "65535") + Group(44, "1") + Group(45, "1");
  write("insert-array-65535-by-65535",
        Block("ONE", Keyword("POINT") + Group(10, "0") + Group(20, "0")) +
            Entities(Insert("ONE", array)));
  write("insert-array-of-empty-block",
        Block("EMPTY", "") + Entities(Insert("EMPTY", array) + Insert("EMPTY", array)));
  // A block nested ten deep, each level an array of 10 by 10 of the next:
  // 10^20 entities placed in principle.
  std::string nest = Block("N10", Keyword("POINT") + Group(10, "0") + Group(20, "0"));
  for (int i = 9; i >= 0; --i)
    nest += Block("N" + std::to_string(i),
                  Insert("N" + std::to_string(i + 1),
                         Group(70, "10") + Group(71, "10") + Group(44, "1") + Group(45, "1")));
  write("insert-arrays-nested-10-deep", nest + Entities(Insert("N0")));
  // 10,000 references of a line to the largest doubles (and of an arc too
  // large to count in the bounds): sketched across the 16-bit coordinates,
  // each line took 70,000 window calls out of sight.
  write("lines-to-the-largest-doubles",
        Block("FAR", Keyword("LINE") + Group(10, "0") + Group(20, "0") + Group(11, "1e308") +
                         Group(21, "1e308") + Keyword("ARC") + Group(10, "0") + Group(20, "0") +
                         Group(40, "1e308") + Group(50, "1e308") + Group(51, "9") +
                         Keyword("POINT") + Group(10, "0") + Group(20, "0")) +
            Entities(Insert(
                "FAR", Group(70, "100") + Group(71, "100") + Group(44, "1") + Group(45, "1"))));
  // Splines: knots out of order, degrees 0 and 30, weights of zero and of
  // the largest doubles, more knots than points, and no points.
  const std::string controls = Group(10, "0") + Group(20, "0") + Group(10, "10") + Group(20, "20") +
                               Group(10, "20") + Group(20, "0") + Group(10, "30") + Group(20, "20");
  for (const auto& [name, groups] : std::initializer_list<std::pair<const char*, std::string>>{
           {"knots-out-of-order", Group(71, "3") + Group(40, "5") + Group(40, "1") +
                                      Group(40, "3") + Group(40, "0") + Group(40, "9") +
                                      Group(40, "2") + Group(40, "2") + Group(40, "1") + controls},
           {"degree-0", Group(71, "0") + controls},
           {"degree-30", Group(71, "30") + controls},
           {"degree-minus-3", Group(71, "-3") + controls},
           {"weights-0-and-1e308", Group(71, "2") + controls + Group(41, "0") + Group(41, "1e308") +
                                       Group(41, "-1") + Group(41, "1e-308")},
           {"knots-equal", Group(71, "3") + Group(40, "1") + Group(40, "1") + Group(40, "1") +
                               Group(40, "1") + Group(40, "1") + Group(40, "1") + Group(40, "1") +
                               Group(40, "1") + controls},
           {"fit-points-repeated", Group(71, "3") + Group(11, "5") + Group(21, "5") +
                                       Group(11, "5") + Group(21, "5") + Group(11, "5") +
                                       Group(21, "5") + Group(11, "6") + Group(21, "5")},
           {"fit-points-collinear", Group(71, "3") + Group(11, "0") + Group(21, "0") +
                                        Group(11, "1") + Group(21, "1") + Group(11, "2") +
                                        Group(21, "2") + Group(11, "3") + Group(21, "3")},
           {"no-points", Group(71, "3") + Group(40, "0") + Group(40, "1")},
       })
    write(std::string("spline-") + name, Entities(Keyword("SPLINE") + groups));
  // A hatch of a million line edges (a saw), and one of a million paths.
  std::string saw =
      Keyword("HATCH") + Group(70, "1") + Group(91, "1") + Group(92, "1") + Group(93, "1000000");
  for (int i = 0; i < 1000000; ++i)
    saw += Group(72, "1") + Group(10, std::to_string(i)) + Group(20, std::to_string(i % 2)) +
           Group(11, std::to_string(i + 1)) + Group(21, std::to_string((i + 1) % 2));
  write("hatch-million-edges", Entities(saw + Group(97, "0") + Group(75, "0")));
  // Spline edges without knots, which the first pass measures to a
  // ten-thousandth of their size (at no given size they were refined to
  // thousands of pieces each).
  std::string splines =
      Keyword("HATCH") + Group(70, "1") + Group(91, "1") + Group(92, "1") + Group(93, "20000");
  for (int i = 0; i < 20000; ++i)
    splines += Group(72, "4") + Group(94, "3") + Group(10, std::to_string(i)) + Group(20, "0") +
               Group(10, std::to_string(i + 1)) + Group(20, "1") +
               Group(10, std::to_string(i + 2)) + Group(20, "0");
  write("hatch-20000-spline-edges", Entities(splines + Group(97, "0") + Group(75, "0")));
  std::string paths = Keyword("HATCH") + Group(70, "0") + Group(91, "100000");
  for (int i = 0; i < 100000; ++i)
    paths += Group(92, "2") + Group(72, "0") + Group(73, "1") + Group(93, "3") +
             Group(10, std::to_string(i)) + Group(20, "0") + Group(10, std::to_string(i + 1)) +
             Group(20, "0") + Group(10, std::to_string(i)) + Group(20, "1") + Group(97, "0");
  write("hatch-100000-paths-pattern-of-1e-9",
        Entities(paths + Group(75, "0") + Group(78, "1") + Group(53, "45") + Group(43, "0") +
                 Group(44, "0") + Group(45, "0") + Group(46, "1e-9") + Group(79, "2") +
                 Group(49, "1e-9") + Group(49, "-1e-9")));
  // A pattern line offset by the smallest double: the boundary lies across
  // infinitely many of its lines (their count was a NaN turned into an
  // integer, found by the fuzz target).
  write(
      "hatch-pattern-offset-4e-324",
      Entities(Keyword("HATCH") + Group(70, "0") + Group(91, "1") + Group(92, "2") +
               Group(72, "1") + Group(73, "1") + Group(93, "3") + Group(10, "0") + Group(20, "1") +
               Group(10, "1") + Group(20, "1") + Group(10, "0") + Group(20, "2") + Group(97, "0") +
               Group(75, "0") + Group(78, "1") + Group(53, "0") + Group(43, "0") + Group(44, "0") +
               Group(45, "4e-324") + Group(46, "4e-324") + Group(79, "0")));
  // A pattern hatch placed 10,000 times on one spot (arrays of arrays), each
  // placement of eight families of a thousand lines half a pixel apart:
  // every placement worked out its pattern afresh, a minute in all (the
  // fuzz target found one of minutes).
  std::string families;
  for (int angle = 0; angle < 180; angle += 22)
    families += Group(53, std::to_string(angle)) + Group(43, "0") + Group(44, "0") +
                Group(45, "-0.0001") + Group(46, "0.0001") + Group(79, "0");
  const std::string tenByTen = Group(70, "10") + Group(71, "10") + Group(44, "0") + Group(45, "0");
  write("hatch-pattern-placed-10000-times",
        Extents("0", "0", "16", "12") +
            Block("PAT", Keyword("HATCH") + Group(70, "0") + Group(91, "1") + Group(92, "2") +
                             Group(72, "1") + Group(73, "1") + Group(93, "3") + Group(10, "2") +
                             Group(20, "1") + Group(42, "1") + Group(10, "14") + Group(20, "1") +
                             Group(10, "14") + Group(20, "11") + Group(97, "0") + Group(75, "0") +
                             Group(78, "9") + families) +
            Block("PAT100", Insert("PAT", tenByTen)) +
            Block("PAT10000", Insert("PAT100", tenByTen)) + Entities(Insert("PAT10000")));
  // A spline placed 10,000 times in a drawing whose header gives extents of
  // 1e-300: drawn at once at that scale, half a pixel is 1e-303 units, and
  // every placement was refined to the most pieces a spline may have (the
  // fuzz target found one of half a minute).
  write("spline-10000-times-at-extents-of-1e-300",
        Extents("0", "0", "1e-300", "1e-300") +
            Block("WIGGLE", Keyword("SPLINE") + Group(71, "3") + Group(11, "0") + Group(21, "0") +
                                Group(11, "1") + Group(21, "1") + Group(11, "2") + Group(21, "0") +
                                Group(11, "3") + Group(21, "1")) +
            Entities(Insert(
                "WIGGLE", Group(70, "100") + Group(71, "100") + Group(44, "0") + Group(45, "0"))));
  write("hatch-edges-of-unknown-types",
        Entities(Keyword("HATCH") + Group(70, "1") + Group(91, "2") + Group(92, "0") +
                 Group(93, "2") + Group(72, "9") + Group(72, "-1") + Group(92, "2") +
                 Group(93, "1") + Group(10, "1") + Group(20, "1") + Group(75, "7")));
  // 10,000 references of a text of 220 capitals whose glyphs are 900 pixels
  // high, most of each off the page: the window loaded every glyph of it
  // again for every reference, and walked every bit of the glyphs it drew,
  // twenty seconds in all.
  write("text-of-900-pixels-10000-times",
        Extents("0", "0", "16", "12") +
            Block("TX", Keyword("TEXT") + Group(10, "5") + Group(20, "8.6") + Group(40, "13") +
                            Group(1, std::string(220, 'W'))) +
            Block("T100", Insert("TX", Group(70, "10") + Group(71, "10") + Group(44, "0") +
                                           Group(45, "0"))) +
            Block("T10000", Insert("T100", Group(70, "10") + Group(71, "10") + Group(44, "0") +
                                               Group(45, "0"))) +
            Entities(Insert("T10000")));
  // MTEXT of a megabyte: in one group, and in pieces of 250 characters.
  std::string pieces;
  for (int i = 0; i < 4200; ++i) pieces += Group(3, std::string(249, 'x') + "\\");
  write("mtext-1mb-in-pieces",
        Entities(Keyword("MTEXT") + Group(10, "1") + Group(20, "1") + Group(40, "1") + pieces +
                 Group(1, "\\P\\S1/2;{\\H999;x}\\fArial|b1")));
  write("mtext-1mb-of-line-breaks",
        Entities(Keyword("MTEXT") + Group(10, "1") + Group(20, "1") + Group(40, "1") + Group(1, [] {
                   std::string breaks;
                   for (int i = 0; i < 500000; ++i) breaks += "\\P";
                   return breaks;
                 }())));
  // Layers of every kind of name, and entities on them.
  write("layers-hidden-and-odd",
        Keyword("SECTION") + Group(2, "TABLES") + Keyword("LAYER") + Group(2, "") +
            Group(62, "-1") + Keyword("LAYER") + Group(2, std::string(300, 'L')) + Group(70, "1") +
            Keyword("LAYER") + Group(70, "1") + Keyword("ENDSEC") +
            Entities(Keyword("LINE") + Group(8, "") + Group(10, "0") + Group(20, "0") +
                     Group(11, "1") + Group(21, "1") + Keyword("POINT") +
                     Group(8, std::string(300, 'L')) + Group(10, "1") + Group(20, "1")));
}

void WriteDxfFiles(const fs::path& root, const Bytes& drawingBase) {
  KindFolder out(root, "dxf", "dxf");
  auto write = [&](const std::string& name, const std::string& text) {
    out.Write(name, Text(text));
  };
  const std::string sample(drawingBase.begin(), drawingBase.end());
  const std::string header = Extents("0", "0", "16", "12");

  write("empty", "");
  write("one-line-end", "\n");
  for (const EntityStart& start : EntityStarts()) {
    write(std::string("runs-out-after-") + start.name, start.keywordOnly);
    if (!start.upToNumber.empty())
      write(std::string("bad-number-at-end-after-") + start.name, start.upToNumber);
    // Unpadded from the start, where the style is told.
    const std::string opening = Unpadded(Keyword("SECTION"));
    write(std::string("unpadded-runs-out-after-") + start.name,
          opening + Unpadded(start.keywordOnly));
    if (!start.upToNumber.empty())
      write(std::string("bad-number-unpadded-at-end-after-") + start.name,
            opening + Unpadded(start.upToNumber));
  }

  // Numbers at and beyond the ends of a double and of the window's 16 and 32
  // bits, and the negative zero; those that reach the window's limits also
  // without extents, where a drawing unit is a pixel.
  for (const auto& [name, value, alsoOneToOne] :
       std::initializer_list<std::tuple<const char*, const char*, bool>>{
           {"1e999", "1e999", true},
           {"minus-1e999", "-1e999", false},
           {"1e-999", "1e-999", false},
           {"minus-0", "-0", false},
           {"1e308", "1e308", true},
           {"minus-1e308", "-1e308", true},
           {"4e-324", "4e-324", false},
           {"32768", "32768", true},
           {"minus-32769", "-32769", true},
           {"2147483648", "2147483648", true},
           {"9e18", "9e18", false},
           {"plus-sign", "+12.5", false},
       }) {
    write(std::string("every-number-") + name,
          header + EveryBlock(value) + Entities(EveryEntity(value)));
    write(std::string("unpadded-every-number-") + name,
          Unpadded(header + EveryBlock(value) + Entities(EveryEntity(value))));
    if (alsoOneToOne)
      write(std::string("every-number-") + name + "-without-extents",
            EveryBlock(value) + Entities(EveryEntity(value)));
  }

  // Header extents of no size, of unbounded size and of the wrong way round.
  for (const auto& [name, extents] : std::initializer_list<std::pair<const char*, std::string>>{
           {"zero-size", Extents("5", "5", "5", "5")},
           {"zero-width", Extents("0", "0", "0", "12")},
           {"1e308", Extents("-1e308", "-1e308", "1e308", "1e308")},
           {"1e999", Extents("-1e999", "-1e999", "1e999", "1e999")},
           {"minus-0", Extents("-0", "-0", "0", "0")},
           {"1e-300", Extents("0", "0", "1e-300", "1e-300")},
           {"reversed", Extents("16", "12", "0", "0")},
           {"opposite-sizes", Extents("0", "0", "10", "-10")},
           {"only-extmin", Keyword("SECTION") + Group(9, "$EXTMIN") + Group(10, "3") +
                               Group(20, "3") + Keyword("ENDSEC")},
       })
    write(std::string("extents-") + name, extents + Entities(EveryEntity("8")));

  // Lines far outside, cut to the window's coordinates or left out.
  write("lines-from-1e308-to-origin",
        Entities(Keyword("LINE") + Group(10, "1e308") + Group(20, "-1e308") + Group(11, "0") +
                 Group(21, "0") + Keyword("LINE") + Group(10, "1e308") + Group(20, "1e308") +
                 Group(11, "-1e308") + Group(21, "-1e308") + Keyword("LWPOLYLINE") +
                 Group(5, "49") + Group(10, "-1e308") + Group(20, "5") + Group(10, "1e308") +
                 Group(20, "5") + Group(10, "5") + Group(20, "1e308")));
  // Circles and texts too large for the window, or just placeable.
  for (const auto& [name, radius] : std::initializer_list<std::pair<const char*, const char*>>{
           {"1e308", "1e308"}, {"32767", "32767"}, {"minus-32768", "-32768"}, {"1e-999", "1e-999"}})
    write(std::string("circle-radius-") + name,
          Entities(Keyword("CIRCLE") + Group(10, "400") + Group(20, "300") + Group(40, radius) +
                   Keyword("ARC") + Group(10, "400") + Group(20, "300") + Group(40, radius) +
                   Group(50, "0") + Group(51, "90")));
  // Arc angles far from the first turn, and a sweep that overflows.
  for (const auto& [name, from, to] :
       std::initializer_list<std::tuple<const char*, const char*, const char*>>{
           {"1e308-to-minus-1e308", "1e308", "-1e308"},
           {"9-9e20", "991531137953008450000", "991531137953008450090"},
           {"minus-1-7e23", "-1.7e23", "0"},
           {"1e999", "1e999", "-1e999"}})
    write(std::string("arc-angles-") + name,
          Entities(Keyword("ARC") + Group(10, "400") + Group(20, "300") + Group(40, "100") +
                   Group(50, from) + Group(51, to)));
  const std::string longText(255, 'W');
  for (const auto& [name, height] : std::initializer_list<std::pair<const char*, const char*>>{
           {"1e308", "1e308"}, {"minus-1e308", "-1e308"}, {"4096", "4096"}, {"300", "300"}})
    write(std::string("text-height-") + name,
          Entities(Keyword("TEXT") + Group(8, "0") + Group(10, "10") + Group(20, "300") +
                   Group(40, height) + Group(1, longText) + Keyword("MTEXT") + Group(8, "0") +
                   Group(10, "10") + Group(20, "300") + Group(40, height) + Group(1, longText) +
                   Group(50, "90")));

  // Values that are not numbers where the reader wants one.
  for (const auto& [name, value] :
       std::initializer_list<std::pair<const char*, const char*>>{{"comma", "1,5"},
                                                                  {"unit", "1.5m"},
                                                                  {"nan", "nan"},
                                                                  {"inf", "inf"},
                                                                  {"hex", "0x10"},
                                                                  {"lone-point", "."},
                                                                  {"empty-exponent", "1e"},
                                                                  {"two-signs", "+-1"},
                                                                  {"words", "ten"}})
    write(std::string("bad-number-") + name,
          header + Entities(Keyword("LINE") + Group(8, "0") + Group(10, "1") + Group(20, value) +
                            Group(11, "5") + Group(21, "5")));
  write("bad-number-in-extents", Extents("0", "x", "16", "12") + Entities(EveryEntity("3")));
  write("bad-number-char-26-before-value",
        Entities(Keyword("LINE") + Group(10, "1") + " 20\n\x1a" + "5\n"));

  // The whole sample with its ends changed.
  const size_t eof = sample.rfind("EOF");
  if (eof == std::string::npos) Fail("the DXF base has no EOF line");
  write("no-eof-line", sample.substr(0, sample.rfind('\n', eof - 2) + 1));
  write("no-final-line-end", sample.substr(0, sample.find_last_not_of("\r\n") + 1));
  write("cr-only", WithLineEnds(sample, "\r"));
  write("cr-lf", WithLineEnds(sample, "\r\n"));
  write("unpadded", Unpadded(sample));
  write("unpadded-cr-only", WithLineEnds(Unpadded(sample), "\r"));
  write("unpadded-cr-lf", WithLineEnds(Unpadded(sample), "\r\n"));
  write("unpadded-lf-cr", WithLineEnds(Unpadded(sample), "\n\r"));
  write("unpadded-char-26-after-first-code", "0\x1a" + Unpadded(sample));
  write("unpadded-section-only", "0\nSECTION\n");
  // The style is told before the first section of the file's first 256 KiB:
  // behind a longer comment the file reads as padded, and draws nothing.
  write("unpadded-after-300k-comment",
        Group(999, std::string(300000, 'c')) + Unpadded(sample.substr(sample.find("SECTION") - 4)));
  write("lf-cr", WithLineEnds(sample, "\n\r"));
  write("char-26-half-way", sample.substr(0, sample.size() / 2) + "\x1a" + sample);
  write("char-26-first", "\x1a" + sample);
  write("nul-bytes", std::string(4096, '\0'));
  out.Write("noise", Noise(65536, 5));

  // Lines of a megabyte: a keyword line, a text, and a number's digits.
  const std::string megabyte(1 << 20, 'A');
  write("line-1mb-between-entities",
        Entities(EveryEntity("5") + megabyte + "\n" + EveryEntity("7")));
  write("line-1mb-text",
        Entities(Keyword("TEXT") + Group(10, "10") + Group(20, "10") + Group(1, megabyte)));
  write("line-1mb-of-digits", Entities(Keyword("LINE") + Group(10, std::string(1 << 20, '1')) +
                                       Group(20, "1") + Group(11, "5") + Group(21, "5")));
  write("line-1mb-of-blanks-before-number",
        Entities(Keyword("LINE") + Group(10, std::string(1 << 20, ' ') + "3") + Group(20, "1") +
                 Group(11, "5") + Group(21, "5")));
  // A number is its first 255 characters; the letter far behind them is never seen.
  write("number-1mb-of-digits-then-letter",
        Entities(Keyword("LINE") + Group(10, std::string(1 << 20, '1') + "x") + Group(20, "1") +
                 Group(11, "5") + Group(21, "5")));

  // Structure out of order.
  write("vertex-without-polyline",
        Entities(Keyword("VERTEX") + Group(10, "1") + Group(20, "1") + Keyword("SEQEND")));
  write("polyline-closed-without-vertices",
        Entities(Keyword("POLYLINE") + Group(5, "49") + Group(10, "0") + Group(20, "0") +
                 Keyword("SEQEND")));
  write("lwpolyline-closed-without-vertices",
        Entities(Keyword("LWPOLYLINE") + Group(5, "49") + Group(90, "0") + Keyword("ENDSEC")));
  write("solid-three-corners",
        Entities(Keyword("SOLID") + Group(10, "0") + Group(20, "0") + Group(11, "100") +
                 Group(21, "0") + Group(12, "0") + Group(22, "100")));
  write("3dface-corners-all-equal", Entities(Keyword("3DFACE") + Group(10, "5") + Group(20, "5") +
                                             Group(11, "5") + Group(21, "5") + Group(12, "5") +
                                             Group(22, "5") + Group(13, "5") + Group(23, "5")));
  write("3dface-flags-before-and-after",
        Entities(Keyword("3DFACE") + Group(70, "1") + Group(10, "0") + Group(20, "0") +
                 Group(11, "100") + Group(21, "0") + Group(12, "100") + Group(22, "100") +
                 Group(13, "0") + Group(23, "100") + Group(70, "-32768") + Group(70, "65535")));
  // Codes written unpadded in an unpadded file, each where it does not
  // belong: a three-digit code with a leading zero (no code the reader
  // knows), empty value lines before numbers, a missing value line that
  // puts every following code on a value position (and the word "ten" where
  // a code is due, which ends the entity).
  write("unpadded-code-with-leading-zero",
        Unpadded(Entities(Keyword("LINE") + "010\n1\n" + Group(20, "1") + Group(11, "5") +
                          Group(21, "5"))));
  write("unpadded-empty-value-lines",
        Unpadded(Entities(Keyword("LINE") + Group(10, "\n\n\r\n1") + Group(20, "1") +
                          Group(11, "5") + Group(21, "5") + Keyword("CIRCLE"))) +
            Unpadded(Group(10, "1") + Group(20, "1") + Group(40, "3")));
  write("unpadded-missing-value-line",
        Unpadded(Entities(Keyword("LINE") + "8\n" + Group(10, "ten") + Group(20, "1") +
                          Group(11, "5") + Group(21, "5") + EveryEntity("4"))));
  std::string keywords;
  for (int i = 0; i < 20000; ++i) keywords += "LINE\n";
  write("keyword-lines-only", keywords);
  WriteDxfStructureFiles(write);
}

// --- MD2 -------------------------------------------------------------------------------

// The header fields of the base are read here; the faults are written with the MD2
// writer's stores and field offsets.
int32_t LoadInt32(const Bytes& bytes, size_t at) {
  return static_cast<int32_t>(uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 |
                              uint32_t{bytes[at + 2]} << 16 | uint32_t{bytes[at + 3]} << 24);
}

Bytes WithField(Bytes model, size_t at, int32_t value) {
  StoreInt32(model, at, value);
  return model;
}

// A number in a file name: "minus-1", "2147483647".
std::string NumberName(int64_t value) {
  return value < 0 ? "minus-" + std::to_string(-value) : std::to_string(value);
}

void WriteMd2Files(const fs::path& root, const Bytes& model) {
  KindFolder out(root, "md2", "md2");
  if (model.size() < kHeaderSize) Fail("the MD2 base is shorter than its header");
  const int32_t vertexCount = LoadInt32(model, kVertexCountAt);
  const int32_t triangleCount = LoadInt32(model, kTriangleCountAt);
  const int32_t frameCount = LoadInt32(model, kFrameCountAt);
  const int32_t triangleOffset = LoadInt32(model, kTriangleOffsetAt);
  const int32_t frameOffset = LoadInt32(model, kFrameOffsetAt);
  const size_t frameSize = kFrameHeaderSize + kPackedVertexSize * static_cast<size_t>(vertexCount);
  if (vertexCount <= 0 || triangleCount <= 0 || frameCount <= 0 || triangleOffset < kHeaderSize ||
      frameOffset < kHeaderSize ||
      static_cast<size_t>(triangleOffset) + kTriangleSize * static_cast<size_t>(triangleCount) >
          model.size() ||
      static_cast<size_t>(frameOffset) + frameSize * frameCount > model.size())
    Fail("the MD2 base's header does not describe its own triangles and frames");

  out.Write("empty", {});
  out.Write("one-byte", {'I'});
  out.Write("header-only", Prefix(model, kHeaderSize));
  out.Write("header-cut-at-40-bytes", Prefix(model, 40));
  out.Write("truncated-in-triangles",
            Prefix(model, static_cast<size_t>(triangleOffset) + kTriangleSize * 10 + 5));
  out.Write("truncated-in-first-frame",
            Prefix(model, static_cast<size_t>(frameOffset) + kFrameHeaderSize +
                              kPackedVertexSize * 7 + 2));
  out.Write("truncated-in-frame-header", Prefix(model, static_cast<size_t>(frameOffset) + 13));
  out.Write("noise", Noise(4096, 9));

  constexpr int32_t kLowest = std::numeric_limits<int32_t>::min();
  constexpr int32_t kHighest = std::numeric_limits<int32_t>::max();
  const std::pair<std::string, int32_t> offsets[] = {
      {"minus-1", -1},
      {NumberName(kLowest), kLowest},
      {NumberName(kHighest), kHighest},
      {"end-of-file", static_cast<int32_t>(model.size())}};
  for (const auto& [field, at] : std::initializer_list<std::pair<const char*, size_t>>{
           {"triangle-offset", kTriangleOffsetAt}, {"frame-offset", kFrameOffsetAt}})
    for (const auto& [name, value] : offsets)
      out.Write(std::string(field) + "-" + name, WithField(model, at, value));
  for (const auto& [field, at] :
       std::initializer_list<std::pair<const char*, size_t>>{{"triangle-count", kTriangleCountAt},
                                                             {"frame-count", kFrameCountAt},
                                                             {"vertex-count", kVertexCountAt}})
    for (int32_t value : {kHighest, -1, kLowest})
      out.Write(std::string(field) + "-" + NumberName(value), WithField(model, at, value));
  // Vertex counts whose frame size (40 + 4 * count) wraps at 32 bits: to 0,
  // to a negative size, to 40.
  for (int32_t value : {0x3FFFFFF6, 0x20000000, 0x40000000})
    out.Write("vertex-count-" + NumberName(value) + "-frame-size-wraps",
              WithField(model, kVertexCountAt, value));
  // Every count and offset at its extreme at once.
  Bytes extreme = model;
  for (size_t at :
       {kVertexCountAt, kTriangleCountAt, kFrameCountAt, kTriangleOffsetAt, kFrameOffsetAt})
    StoreInt32(extreme, at, kHighest);
  out.Write("every-count-and-offset-2147483647", extreme);

  // Every vertex index of every triangle out of range.
  for (const auto& [name, index] :
       std::initializer_list<std::pair<std::string, int32_t>>{{"minus-1", -1},
                                                              {"minus-32768", -32768},
                                                              {"32767", 32767},
                                                              {"vertex-count", vertexCount}}) {
    Bytes changed = model;
    for (int32_t t = 0; t < triangleCount; ++t)
      for (int k = 0; k < 3; ++k) {
        // A triangle starts with its three 16-bit vertex indices.
        const size_t at =
            static_cast<size_t>(triangleOffset) + kTriangleSize * static_cast<size_t>(t) + 2 * k;
        StoreInt16(changed, at, static_cast<int16_t>(index));
      }
    out.Write("vertex-indices-" + name, changed);
  }

  // Scale or translation of every frame that is not a usable number.
  for (const auto& [name, value] : std::initializer_list<std::pair<const char*, float>>{
           {"nan", std::numeric_limits<float>::quiet_NaN()},
           {"infinity", std::numeric_limits<float>::infinity()},
           {"minus-infinity", -std::numeric_limits<float>::infinity()},
           {"1e38", 1e38f},
           {"minus-1e38", -1e38f}})
    for (const auto& [quantity, first] : std::initializer_list<std::pair<const char*, size_t>>{
             {"scale", kFrameScaleAt}, {"translate", kFrameTranslateAt}}) {
      Bytes changed = model;
      for (int32_t f = 0; f < frameCount; ++f)
        for (size_t axis = 0; axis < 3; ++axis)
          StoreFloat(changed, static_cast<size_t>(frameOffset) + frameSize * f + first + 4 * axis,
                     value);
      out.Write(std::string("frame-") + quantity + "-" + name, changed);
    }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr,
                 "usage: make-malformed FOLDER PICTURE.jpg RESTARTS.jpg PROGRESSIVE.jpg "
                 "DRAWING.dxf MODEL.md2\n");
    return 2;
  }
  const fs::path root = argv[1];
  WriteJpegFiles(root, ReadBase(argv[2]), ReadBase(argv[3]), ReadBase(argv[4]));
  WriteDxfFiles(root, ReadBase(argv[5]));
  WriteMd2Files(root, ReadBase(argv[6]));
  return 0;
}
