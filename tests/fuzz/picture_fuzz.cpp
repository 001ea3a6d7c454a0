// Fuzz target: the picture browser's load path. The first byte picks a file
// name extension, and with it the reader; the rest is the file, read with
// that reader only and painted where the picture box paints it.
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <new>
#include <string>

#include "picture-browser/picture_box.h"
#include "picture-browser/picture_reader.h"
#include "picture-browser/reader_formats.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/picture_extensions.h"

namespace {

// Qt's readers are not built for coverage, so the fuzzer cannot see how far
// into a reader an input got. What it can see is the outcome: these counters
// are extra coverage to libFuzzer, one for each reader, failure or picture
// format, and the width and height of the picture in powers of two, so that
// an input reaching a new kind of result is kept.
constexpr int kOutcomes = 33;  // a failure, or one of Qt's picture formats
constexpr int kSizeClasses = 17;
__attribute__((section("__libfuzzer_extra_counters")))
uint8_t outcomeCounters[kPictureExtensionCount][kOutcomes][kSizeClasses][kSizeClasses];

int SizeClass(int size) {
  int sizeClass = 0;
  while (size > 0 && sizeClass < kSizeClasses - 1) {
    size >>= 1;
    ++sizeClass;
  }
  return sizeClass;
}

void CountOutcome(size_t extension, const QImage& picture) {
  const int outcome = picture.isNull() ? 0 : 1 + (picture.format() % (kOutcomes - 1));
  outcomeCounters[extension][outcome][SizeClass(picture.width())][SizeClass(picture.height())]++;
}

}  // namespace

// dav1d, libheif's AV1 decoder, loses a block of 40 bytes on some damaged
// files: its memory, not the browser's.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdav1d.so\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  new QGuiApplication(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return -1;
  const size_t extension = data[0] % kPictureExtensionCount;
  const char* format = ReaderFormatOfFile(std::string("picture.") + kPictureExtensions[extension]);
  QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data + 1),
                                             static_cast<qsizetype>(size - 1));
  QBuffer file(&bytes);
  file.open(QIODevice::ReadOnly);
  QImage picture;
  try {
    picture = ReadPictureFrom(file, format);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  CountOutcome(extension, picture);
  if (picture.isNull()) return 0;

  // Every byte of the picture's lines as read (not the padding at their
  // ends), then the picture box's view of it.
  const size_t lineBytes = static_cast<size_t>(picture.width()) * picture.depth() / 8;
  for (int y = 0; y < picture.height(); ++y) ReadEvery(picture.constScanLine(y), lineBytes);
  QImage box(744, 552, QImage::Format_ARGB32);
  box.fill(0);
  QPainter painter(&box);
  PaintFittedPicture(painter, picture);
  painter.end();
  ReadEvery(reinterpret_cast<const uint32_t*>(box.constBits()), 744 * 552);
  return 0;
}
