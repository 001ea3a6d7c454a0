// Small JPEG streams made by the tests themselves: segments laid out byte by
// byte, a bit writer for entropy-coded data, and a tiny encoder of pictures
// whose blocks hold only a DC coefficient, so that every sample of the decoded
// picture is known exactly. None of it shares code with the decoder.
#pragma once

#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Byte by byte: vector::insert of a range sets off a false -Warray-bounds in
// GCC 12's optimised builds.
inline void Append(Bytes& to, const Bytes& from) {
  for (uint8_t byte : from) to.push_back(byte);
}

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) Append(all, part);
  return all;
}

// A file of its own for each call, in the temporary folder, removed when the
// process ends.
inline std::string WriteTestFile(const Bytes& bytes) {
  static int counter = 0;
  static const std::filesystem::path folder = [] {
    auto path = std::filesystem::temp_directory_path() / ("jpeg-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(path);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(
          std::filesystem::temp_directory_path() / ("jpeg-test-" + std::to_string(getpid())),
          ignored);
    });
    return path;
  }();
  const auto path = folder / ("file-" + std::to_string(counter++) + ".jpg");
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return path.string();
}

inline Bytes ReadWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// --- Segments -------------------------------------------------------------------------

inline Bytes StartOfImage() {
  return {0xFF, 0xD8};
}
inline Bytes EndOfImage() {
  return {0xFF, 0xD9};
}

// Marker, length (payload + 2) and payload.
inline Bytes Segment(uint8_t marker, const Bytes& payload) {
  const size_t length = payload.size() + 2;
  Bytes bytes = {0xFF, marker, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
  Append(bytes, payload);
  return bytes;
}

struct TestComponent {
  uint8_t h;
  uint8_t v;
  uint8_t quantTable;
};

inline Bytes FrameHeader(uint16_t width, uint16_t height,
                         const std::vector<TestComponent>& components, uint8_t marker = 0xC0) {
  Bytes payload = {8,
                   static_cast<uint8_t>(height >> 8),
                   static_cast<uint8_t>(height),
                   static_cast<uint8_t>(width >> 8),
                   static_cast<uint8_t>(width),
                   static_cast<uint8_t>(components.size())};
  uint8_t id = 1;
  for (const TestComponent& c : components)
    Append(payload, {id++, static_cast<uint8_t>(c.h << 4 | c.v), c.quantTable});
  return Segment(marker, payload);
}

// One table of a DHT segment: class << 4 | number, 16 counts, the symbols.
inline Bytes HuffmanTable(uint8_t classAndNumber, const std::array<uint8_t, 16>& counts,
                          const Bytes& symbols) {
  Bytes bytes;
  bytes.push_back(classAndNumber);
  for (uint8_t count : counts) bytes.push_back(count);
  for (uint8_t symbol : symbols) bytes.push_back(symbol);
  return bytes;
}

// One table of a DQT segment with 8-bit values (or 16-bit ones when `wide`).
inline Bytes QuantTable(uint8_t number, const std::array<uint16_t, 64>& values, bool wide = false) {
  Bytes bytes = {static_cast<uint8_t>((wide ? 0x10 : 0) | number)};
  for (uint16_t value : values) {
    if (wide) bytes.push_back(static_cast<uint8_t>(value >> 8));
    bytes.push_back(static_cast<uint8_t>(value));
  }
  return bytes;
}

inline std::array<uint16_t, 64> FlatQuant(uint16_t value) {
  std::array<uint16_t, 64> values;
  values.fill(value);
  return values;
}

struct ScanTables {
  uint8_t dc;
  uint8_t ac;
};

inline Bytes ScanHeader(const std::vector<ScanTables>& components) {
  Bytes payload = {static_cast<uint8_t>(components.size())};
  uint8_t id = 1;
  for (const ScanTables& c : components)
    Append(payload, {id++, static_cast<uint8_t>(c.dc << 4 | c.ac)});
  Append(payload, {0, 63, 0});
  return Segment(0xDA, payload);
}

inline Bytes RestartInterval(uint16_t mcus) {
  return Segment(0xDD, {static_cast<uint8_t>(mcus >> 8), static_cast<uint8_t>(mcus)});
}

// --- Entropy-coded data ---------------------------------------------------------------

// Most significant bit first; a 0xFF data byte is followed by a stuffed 0x00,
// and the last byte is padded with 1-bits.
class BitWriter {
 public:
  void Put(uint32_t bits, int count) {
    for (int i = count - 1; i >= 0; --i) {
      byte_ = static_cast<uint8_t>(byte_ << 1 | ((bits >> i) & 1));
      if (++used_ == 8) Flush();
    }
  }
  void PadToByte() {
    while (used_ != 0) Put(1, 1);
  }
  // Pads, then writes the marker 0xFF m.
  void Marker(uint8_t m) {
    PadToByte();
    Append(bytes_, {0xFF, m});
  }
  const Bytes& bytes() {
    PadToByte();
    return bytes_;
  }

 private:
  void Flush() {
    bytes_.push_back(byte_);
    if (byte_ == 0xFF) bytes_.push_back(0x00);
    byte_ = 0;
    used_ = 0;
  }
  Bytes bytes_;
  uint8_t byte_ = 0;
  int used_ = 0;
};

// The DC table of the usual luminance tables: counts 0, 1, 5, 1, 1, 1, 1, 1,
// 1 and symbols 0-11. Symbol 0 has the code 00, symbols 1-5 the codes
// 010-110, then 1110, 11110, ... up to eight 1-bits and a 0 for symbol 11.
constexpr std::array<uint8_t, 16> kDcCounts = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
inline Bytes DcSymbols() {
  return {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
}
inline void PutDcCode(BitWriter& writer, int size) {
  static const uint16_t kCodes[12] = {0b00,     0b010,     0b011,      0b100,
                                      0b101,    0b110,     0b1110,     0b11110,
                                      0b111110, 0b1111110, 0b11111110, 0b111111110};
  static const int kLengths[12] = {2, 3, 3, 3, 3, 3, 4, 5, 6, 7, 8, 9};
  writer.Put(kCodes[size], kLengths[size]);
}

// The size category of a coefficient: the number of bits of its magnitude.
inline int SizeOf(int32_t value) {
  const uint32_t magnitude = value < 0 ? -static_cast<uint32_t>(value) : value;
  int bits = 0;
  while ((magnitude >> bits) != 0) ++bits;
  return bits;
}

// The bits that ReceiveExtend turns back into the value: a negative value is
// written as value + 2^size - 1.
inline void PutValueBits(BitWriter& writer, int32_t value, int size) {
  if (size > 0)
    writer.Put(static_cast<uint32_t>(value < 0 ? value + (1 << size) - 1 : value), size);
}

inline void PutDcDifference(BitWriter& writer, int32_t difference) {
  const int size = SizeOf(difference);
  PutDcCode(writer, size);
  PutValueBits(writer, difference, size);
}

// An AC table with the one symbol 0x00 (end of block), code "0".
constexpr std::array<uint8_t, 16> kEndOfBlockCounts = {1, 0, 0, 0, 0, 0, 0, 0,
                                                       0, 0, 0, 0, 0, 0, 0, 0};

// A picture whose every block is flat. The quantisation table is all 1, so a
// DC coefficient of 8 (level - 128) decodes to exactly `level`.
struct DcPicture {
  uint16_t width;
  uint16_t height;
  std::vector<TestComponent> components;  // quantTable is ignored: table 0
  uint16_t restartInterval = 0;           // MCUs; markers are written after each interval
  bool interleaved = true;                // false: one component with one block per MCU
  // The level (0-255) of block (column, row) of component k (from 1), in that
  // component's own block grid.
  std::function<int(int k, int column, int row)> level;
};

inline Bytes DcPictureData(const DcPicture& picture, int* mcuCount = nullptr) {
  const int n = static_cast<int>(picture.components.size());
  const int hMax = picture.interleaved ? picture.components[0].h : 1;
  const int vMax = picture.interleaved ? picture.components[0].v : 1;
  const int mcusAcross = (picture.width + 8 * hMax - 1) / (8 * hMax);
  const int mcusDown = (picture.height + 8 * vMax - 1) / (8 * vMax);
  BitWriter writer;
  std::vector<int32_t> predictor(n, 0);
  int mcu = 0;
  int marker = 0;
  for (int my = 0; my < mcusDown; ++my)
    for (int mx = 0; mx < mcusAcross; ++mx) {
      if (picture.restartInterval != 0 && mcu != 0 && mcu % picture.restartInterval == 0) {
        writer.Marker(static_cast<uint8_t>(0xD0 + marker));
        marker = (marker + 1) % 8;
        std::fill(predictor.begin(), predictor.end(), 0);
      }
      for (int k = 0; k < n; ++k) {
        const int h = picture.interleaved ? picture.components[k].h : 1;
        const int v = picture.interleaved ? picture.components[k].v : 1;
        for (int vb = 0; vb < v; ++vb)
          for (int hb = 0; hb < h; ++hb) {
            const int32_t dc = 8 * (picture.level(k + 1, mx * h + hb, my * v + vb) - 128);
            PutDcDifference(writer, dc - predictor[k]);
            predictor[k] = dc;
            writer.Put(0, 1);  // end of block
          }
      }
      ++mcu;
    }
  if (mcuCount) *mcuCount = mcu;
  return writer.bytes();
}

inline Bytes DcPictureFile(const DcPicture& picture) {
  std::vector<ScanTables> scan;
  std::vector<TestComponent> components;
  for (const TestComponent& c : picture.components) {
    scan.push_back({0, 0});
    components.push_back({c.h, c.v, 0});
  }
  if (!picture.interleaved) scan.resize(1);
  Bytes file = Cat({StartOfImage(), Segment(0xDB, QuantTable(0, FlatQuant(1))),
                    FrameHeader(picture.width, picture.height, components),
                    Segment(0xC4, Cat({HuffmanTable(0x00, kDcCounts, DcSymbols()),
                                       HuffmanTable(0x10, kEndOfBlockCounts, {0x00})}))});
  if (picture.restartInterval) Append(file, RestartInterval(picture.restartInterval));
  Append(file, ScanHeader(scan));
  Append(file, DcPictureData(picture));
  Append(file, EndOfImage());
  return file;
}

// --- Whole files ------------------------------------------------------------------------

// The offset of the frame header's marker, walking the segments from the
// start of the image; 0 when there is none before the first scan.
inline size_t FrameHeaderOffset(const Bytes& file) {
  size_t at = 2;
  while (at + 4 <= file.size() && file[at] == 0xFF && file[at + 1] != 0xDA) {
    const uint8_t marker = file[at + 1];
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
      return at;
    at += 2 + (file[at + 2] << 8 | file[at + 3]);
  }
  return 0;
}

// The offsets of every scan header's marker. Entropy-coded data holds no
// 0xFF 0xDA (a 0xFF there is followed by 0 or a restart marker), and the
// fixtures' other segments hold none either.
inline std::vector<size_t> ScanHeaderOffsets(const Bytes& file) {
  std::vector<size_t> offsets;
  for (size_t i = 0; i + 1 < file.size(); ++i)
    if (file[i] == 0xFF && file[i + 1] == 0xDA) offsets.push_back(i);
  return offsets;
}
