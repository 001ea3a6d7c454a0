// Benchmark of the picture browser's load path, run by hand
// (picture-browser/bench/run-load-bench.sh):
//   picture-load-bench make SOURCE OUT.jpg WIDTH HEIGHT
//       writes a WIDTH x HEIGHT photo made of copies of SOURCE, every other
//       copy mirrored so that no seam shows, at quality 90 in 4:2:0; row by
//       row through libjpeg, so that a panorama of any size takes little memory
//   picture-load-bench load FILE
//       reads FILE as the browser does (ReadPictureFile)
//   picture-load-bench whole FILE
//       reads the whole picture, as the browser did before it decoded
//       large pictures scaled, with the same allocation limit
// load and whole print the picture's size, the time the read took and the
// largest resident size of the process; run each in a process of its own.
#include <sys/resource.h>

#include <cstddef>
#include <cstdio>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "picture-browser/picture_reader.h"

namespace {

int Make(const char* source, const char* out, int width, int height) {
  const QImage photo = QImage(source).convertToFormat(QImage::Format_RGB888);
  FILE* file = std::fopen(out, "wb");
  if (photo.isNull() || !file) return 2;
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<JSAMPLE> row(static_cast<size_t>(width) * 3);
  const int w = photo.width(), h = photo.height();
  for (int y = 0; y < height; ++y) {
    const int copyRow = y / h, inRow = y % h;
    const uchar* line = photo.constScanLine(copyRow % 2 ? h - 1 - inRow : inRow);
    for (int x = 0; x < width; ++x) {
      const int copyColumn = x / w, inColumn = x % w;
      const uchar* pixel = line + 3 * (copyColumn % 2 ? w - 1 - inColumn : inColumn);
      std::memcpy(&row[3 * static_cast<size_t>(x)], pixel, 3);
    }
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return std::fclose(file) == 0 ? 0 : 2;
}

int Load(const char* path, bool whole) {
  QElapsedTimer timer;
  timer.start();
  QImage picture;
  if (whole) {
    QImageReader::setAllocationLimit(kPictureMemoryLimitMb);
    picture = QImageReader(path).read();
  } else {
    picture = ReadPictureFile(path);
  }
  const qint64 ms = timer.elapsed();
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  if (picture.isNull())
    std::printf("%s: refused in %lld ms", path, static_cast<long long>(ms));
  else
    std::printf("%s: %dx%d in %lld ms", path, picture.width(), picture.height(),
                static_cast<long long>(ms));
  std::printf(", largest resident size %ld MB\n", usage.ru_maxrss / 1024);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::strcmp(argv[1], "make") == 0)
    return Make(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]));
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication application(argc, argv);
  if (argc == 3 && std::strcmp(argv[1], "load") == 0) return Load(argv[2], false);
  if (argc == 3 && std::strcmp(argv[1], "whole") == 0) return Load(argv[2], true);
  std::fprintf(stderr,
               "usage: picture-load-bench make SOURCE OUT.jpg WIDTH HEIGHT | load FILE | "
               "whole FILE\n");
  return 2;
}
