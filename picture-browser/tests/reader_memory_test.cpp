/*
 * Checks two guards that judge a picture file's memory needs from its headers: the bytes a JPEG
 * decoder needs to store a whole picture's coefficients, and whether an ICNS table of contents
 * names more data than the file has. Small builders assemble the files byte by byte in memory, so
 * a header can claim 65535 x 65535 pixels while the file stays tiny. Each file is read through a
 * QBuffer, and both functions must leave the device at the position where they found it.
 */
#include "picture-browser/reader_memory.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <initializer_list>

namespace {

QByteArray Bytes(std::initializer_list<int> bytes) {
  QByteArray out;
  for (int byte : bytes) out.append(static_cast<char>(byte));
  return out;
}

QByteArray Segment(int marker, const QByteArray& body) {
  // A JPEG segment's length counts its own two bytes but not the marker: a body of 65 bytes gives
  // 67, written high byte first as 0x00 0x43.
  const int length = static_cast<int>(body.size()) + 2;
  return Bytes({0xff, marker, length >> 8, length & 0xff}) + body;
}

// A frame header of the given kind; `factors` holds each component's
// sampling factors, horizontal in the high nibble.
QByteArray Frame(int marker, int width, int height, std::initializer_list<int> factors) {
  // The order is fixed by the JPEG format: sample precision, height before width, then the number
  // of components.
  QByteArray body = Bytes(
      {8, height >> 8, height & 0xff, width >> 8, width & 0xff, static_cast<int>(factors.size())});
  int id = 1;
  // Ids count up from 1, and Scan numbers its components the same way, so the two headers agree.
  for (int f : factors) body += Bytes({id++, f, 0});
  return Segment(marker, body);
}

QByteArray Scan(int components) {
  QByteArray body = Bytes({components});
  for (int id = 1; id <= components; ++id) body += Bytes({id, 0});
  // The 16 bytes after the header take the place of coded picture data. None of them is 0xFF, so
  // they cannot be mistaken for a marker.
  return Segment(0xda, body + Bytes({0, 63, 0})) + QByteArray(16, '\x55');
}

const QByteArray kSoi = Bytes({0xff, 0xd8});
// Puts more than 3000 bytes ahead of the frame header, so the segment has to be skipped by its
// length.
const QByteArray kApp1 = Segment(0xe1, QByteArray(3000, 'x'));

long long StoreOf(const QByteArray& file, qint64 from = 0) {
  // QBuffer works on a non-const array that it does not own, so the copy is declared first and
  // outlives the device.
  QByteArray bytes = file;
  QBuffer device(&bytes);
  device.open(QIODevice::ReadOnly);
  device.seek(from);
  const long long store = JpegWholePictureStoreBytes(device);
  EXPECT_EQ(device.pos(), from) << "the device is left where it was";
  return store;
}

struct StoreCase {
  const char* what;
  QByteArray file;
  long long store;
};

TEST(JpegWholePictureStoreBytes, CountsTheBlocksOfFilesDecodedScanByScan) {
  // 1000 x 1000 in 4:2:0: luma 125 blocks rounded up to 126 each way,
  // chroma 63 x 63; 128 bytes a block.
  const long long store420 = (126LL * 126 + 2 * 63 * 63) * 128;
  // The expected stores are blocks times 128 bytes. 17 x 9 in grey rounds up to 3 x 2 blocks, 768
  // bytes. With sampling factors of 0, the two components of 16 x 16 count 2 x 2 blocks each, 1024
  // bytes, as if the factors were 1. Files decoded in one scan, and those without a usable frame
  // followed by a scan, give 0.
  const StoreCase cases[] = {
      {"baseline, one scan", kSoi + Frame(0xc0, 1000, 1000, {0x22, 0x11, 0x11}) + Scan(3), 0},
      {"extended, one scan", kSoi + Frame(0xc1, 1000, 1000, {0x22, 0x11, 0x11}) + Scan(3), 0},
      {"arithmetic, one scan", kSoi + Frame(0xc9, 1000, 1000, {0x22, 0x11, 0x11}) + Scan(3), 0},
      {"progressive", kSoi + Frame(0xc2, 1000, 1000, {0x22, 0x11, 0x11}) + Scan(3), store420},
      {"arithmetic progressive", kSoi + Frame(0xca, 1000, 1000, {0x22, 0x11, 0x11}) + Scan(1),
       store420},
      {"lossless", kSoi + Frame(0xc3, 1000, 1000, {0x22, 0x11, 0x11}) + Scan(3), store420},
      {"baseline, first scan of one component",
       kSoi + Frame(0xc0, 1000, 1000, {0x22, 0x11, 0x11}) + Scan(1), store420},
      {"progressive grey, 17 x 9", kSoi + Frame(0xc2, 17, 9, {0x11}) + Scan(1), 3 * 2 * 128},
      {"65535 x 65535 progressive, 4:4:4",
       kSoi + Frame(0xc2, 65535, 65535, {0x11, 0x11, 0x11}) + Scan(3), 3 * 8192LL * 8192 * 128},
      {"tables and other segments first",
       kSoi + kApp1 + Segment(0xdb, QByteArray(65, 1)) + Segment(0xc4, QByteArray(17, 0)) +
           Frame(0xc2, 1000, 1000, {0x22, 0x11, 0x11}) + Scan(3),
       store420},
      {"stray bytes, fill bytes and restart markers between segments",
       kSoi + Bytes({0x12, 0xff, 0x00, 0xff, 0xff, 0xff, 0xd3}) +
           Frame(0xc2, 1000, 1000, {0x22, 0x11, 0x11}) + Bytes({0xff, 0xff}) + Scan(3),
       store420},
      {"sampling factors of 0", kSoi + Frame(0xc2, 16, 16, {0x00, 0x00}) + Scan(2),
       2 * 2 * 2 * 128},
      {"no start of image", Frame(0xc2, 1000, 1000, {0x11}) + Scan(1), 0},
      {"a scan before any frame", kSoi + Scan(1) + Frame(0xc2, 1000, 1000, {0x11}), 0},
      {"ends before its scan", kSoi + Frame(0xc2, 1000, 1000, {0x11}), 0},
      {"ends inside its frame", kSoi + Frame(0xc2, 1000, 1000, {0x11, 0x11}).left(12), 0},
      {"end of image first", kSoi + Bytes({0xff, 0xd9}) + Frame(0xc2, 1000, 1000, {0x11}) + Scan(1),
       0},
      {"a segment length of 1", kSoi + Bytes({0xff, 0xe0, 0, 1}) + Frame(0xc2, 8, 8, {0x11}), 0},
  };
  for (const StoreCase& c : cases) EXPECT_EQ(StoreOf(c.file), c.store) << c.what;
}

TEST(JpegWholePictureStoreBytes, ReadsFromWhereTheDeviceStands) {
  const QByteArray file = kSoi + Frame(0xc2, 17, 9, {0x11}) + Scan(1);
  // The picture starts after the four bytes of junk. Reading from position 0 would find no start
  // of image, which gives 0.
  EXPECT_EQ(StoreOf("junk" + file, 4), 3 * 2 * 128);
}

QByteArray Word(quint32 value) {
  return Bytes({static_cast<int>(value >> 24), static_cast<int>((value >> 16) & 0xff),
                static_cast<int>((value >> 8) & 0xff), static_cast<int>(value & 0xff)});
}

// An ICNS file: its header, then the blocks as given.
QByteArray Icns(const QByteArray& blocks) {
  return "icns" + Word(static_cast<quint32>(8 + blocks.size())) + blocks;
}

QByteArray Block(const char* type, const QByteArray& data) {
  // The length of a block includes its own header of 8 bytes, four of type and four of length, so
  // 40 bytes of data give 48.
  return type + Word(static_cast<quint32>(8 + data.size())) + data;
}

QByteArray Table(std::initializer_list<quint32> lengths) {
  QByteArray entries;
  // The lengths are written as given and need not match a real block, which lets a case claim more
  // than its file holds.
  for (quint32 length : lengths) entries += "ic08" + Word(length);
  return Block("TOC ", entries);
}

TEST(IcnsTableOverrunsFile, FindsEntriesTheFileCannotHold) {
  // This block is 48 bytes long. With the file header of 8 and a table of one entry, 16, the file
  // has 72 bytes: an entry of 72 is accepted and one of 73 overruns. An entry of 7 is less than a
  // block header and also counts as overrunning.
  const QByteArray icon = Block("ic08", QByteArray(40, 'p'));
  // The case that is not ICNS differs from an overrunning file only in its first four bytes. The
  // last case passes its size of 12 because the text holds zero bytes, at which a plain C string
  // would end.
  const struct {
    const char* what;
    QByteArray file;
    bool overruns;
  } cases[] = {
      {"a table of the blocks that follow", Icns(Table({48, 48}) + icon + icon), false},
      {"no table", Icns(icon), false},
      {"an entry of 4 GiB", Icns(Table({0xfffffff8}) + icon), true},
      {"an entry one byte longer than the file", Icns(Table({73}) + icon), true},
      {"an entry as long as the file", Icns(Table({72}) + icon), false},
      {"an entry shorter than its header", Icns(Table({48, 7}) + icon), true},
      {"a table longer than the file",
       "icns" + Word(24) + "TOC " + Word(0x7ffffff0) + "ic08" + Word(0xfffffff8), true},
      {"not an ICNS file", "ICNS" + Icns(Table({0xfffffff8}) + icon).mid(4), false},
      {"shorter than a table", QByteArray("icns\0\0\0\x0cTOC ", 12), false},
  };
  for (const auto& c : cases) {
    QByteArray bytes = c.file;
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    EXPECT_EQ(IcnsTableOverrunsFile(device), c.overruns) << c.what;
    EXPECT_EQ(device.pos(), 0) << c.what;
  }
}

}  // namespace
