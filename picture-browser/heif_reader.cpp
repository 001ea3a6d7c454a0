#include "picture-browser/heif_reader.h"

#include <libheif/heif.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "picture-browser/picture_fit.h"
#include "picture-browser/picture_reader.h"

namespace {

constexpr long long kPictureMemoryLimit = static_cast<long long>(kPictureMemoryLimitMb) << 20;

// libheif reads the file through the device, piece by piece, so that only
// the parts it needs are ever in memory.
int64_t DevicePosition(void* device) {
  return static_cast<QIODevice*>(device)->pos();
}

int ReadFromDevice(void* data, size_t size, void* device) {
  const qint64 wanted = static_cast<qint64>(size);
  return static_cast<QIODevice*>(device)->read(static_cast<char*>(data), wanted) == wanted ? 0 : 1;
}

int SeekDevice(int64_t position, void* device) {
  return static_cast<QIODevice*>(device)->seek(position) ? 0 : 1;
}

heif_reader_grow_status DeviceHolds(int64_t size, void* device) {
  return size <= static_cast<QIODevice*>(device)->size() ? heif_reader_grow_status_size_reached
                                                         : heif_reader_grow_status_size_beyond_eof;
}

constexpr heif_reader kDeviceReader = {1, DevicePosition, ReadFromDevice, SeekDevice, DeviceHolds};

// The pieces that libheif hands out and that must be given back.
struct HeifPieces {
  heif_context* context = nullptr;
  heif_image_handle* handle = nullptr;
  heif_decoding_options* options = nullptr;
  heif_image* image = nullptr;
};

void ReleaseHeifPieces(HeifPieces& pieces) {
  if (pieces.image) heif_image_release(pieces.image);
  if (pieces.options) heif_decoding_options_free(pieces.options);
  if (pieces.handle) heif_image_handle_release(pieces.handle);
  if (pieces.context) heif_context_free(pieces.context);
}

bool DecodeHeifPicture(QIODevice& device, HeifPieces& pieces) {
  pieces.context = heif_context_alloc();
  if (!pieces.context) return false;
  // The browser decodes on the thread of its window, one picture at a time.
  heif_context_set_max_decoding_threads(pieces.context, 0);
  if (heif_context_read_from_reader(pieces.context, &kDeviceReader, &device, nullptr).code !=
      heif_error_Ok)
    return false;
  if (heif_context_get_primary_image_handle(pieces.context, &pieces.handle).code != heif_error_Ok)
    return false;
  // The stored size (before a crop or a quarter turn) is what is decoded.
  const heif_image_handle* handle = pieces.handle;
  const long long width =
      std::max(heif_image_handle_get_ispe_width(handle), heif_image_handle_get_width(handle));
  const long long height =
      std::max(heif_image_handle_get_ispe_height(handle), heif_image_handle_get_height(handle));
  const int bits = std::max(heif_image_handle_get_luma_bits_per_pixel(handle),
                            heif_image_handle_get_chroma_bits_per_pixel(handle));
  const bool alpha = heif_image_handle_has_alpha_channel(handle);
  if (width <= 0 || height <= 0 ||
      HeifDecodeBytes(width, height, bits, alpha) > kPictureMemoryLimit)
    return false;
  pieces.options = heif_decoding_options_alloc();
  if (!pieces.options) return false;
  pieces.options->convert_hdr_to_8bit = 1;
  // Three bytes a pixel where there is no alpha to keep.
  return heif_decode_image(handle, &pieces.image, heif_colorspace_RGB,
                           alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                           pieces.options)
             .code == heif_error_Ok;
}

// The interleaved 8-bit picture of width x height at `pixels` (RGB, or RGBA
// with `alpha`) averaged down to toWidth x toHeight (no larger), each pixel
// the mean of the block of pixels it covers, read straight from libheif's
// picture: no copy of the large picture is ever made.
QImage AveragedPicture(const uint8_t* pixels, int width, int height, int stride, bool alpha,
                       int toWidth, int toHeight) {
  QImage picture(toWidth, toHeight, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (picture.isNull()) return {};
  const int channels = alpha ? 4 : 3;
  std::vector<uint64_t> sums(static_cast<size_t>(toWidth) * 4);
  std::vector<int> columnOf(static_cast<size_t>(width));
  std::vector<int64_t> columnCount(static_cast<size_t>(toWidth));
  for (int x = 0; x < width; ++x) {
    columnOf[x] = static_cast<int>(int64_t{x} * toWidth / width);
    ++columnCount[columnOf[x]];
  }
  int y = 0;
  for (int row = 0; row < toHeight; ++row) {
    const int rowEnd = static_cast<int>(int64_t{row + 1} * height / toHeight);
    std::fill(sums.begin(), sums.end(), 0);
    const int64_t rows = std::max(rowEnd - y, 1);
    for (; y < rowEnd; ++y) {
      const uint8_t* line = pixels + static_cast<ptrdiff_t>(y) * stride;
      for (int x = 0; x < width; ++x) {
        uint64_t* sum = &sums[static_cast<size_t>(columnOf[x]) * 4];
        for (int c = 0; c < channels; ++c) sum[c] += line[x * channels + c];
      }
    }
    auto* out = reinterpret_cast<QRgb*>(picture.scanLine(row));
    for (int column = 0; column < toWidth; ++column) {
      const uint64_t* sum = &sums[static_cast<size_t>(column) * 4];
      const uint64_t count =
          static_cast<uint64_t>(std::max<int64_t>(columnCount[column], 1) * rows);
      auto mean = [&](int c) { return static_cast<int>((sum[c] + count / 2) / count); };
      out[column] = qRgba(mean(0), mean(1), mean(2), alpha ? mean(3) : 255);
    }
  }
  return picture;
}

}  // namespace

long long HeifDecodeBytes(long long width, long long height, int bitsPerSample, bool alpha) {
  // Per pixel, at the worst moment: the planes as decoded (three full
  // colour planes at most, and the alpha one; two bytes a sample above 8
  // bits) twice over while libheif turns them or converts them to the
  // interleaved picture, which is no larger, and the planes of the video
  // decoder's own pictures beside them. (Measured: the process's peak grew
  // by 5.9 bytes a pixel for a 100-megapixel 8-bit file.)
  const int channels = alpha ? 4 : 3;
  const double sampleBytes = bitsPerSample > 8 ? 2 : 1;
  const double perPixel = 2 * channels * sampleBytes + 2;
  // In floating point, capped: a file may claim 2^31 x 2^31 pixels.
  const double bytes = static_cast<double>(width) * static_cast<double>(height) * perPixel;
  return bytes < 9e18 ? static_cast<long long>(bytes) : std::numeric_limits<long long>::max();
}

QImage ReadHeifPicture(QIODevice& device) {
  HeifPieces pieces;
  QImage picture;
  if (DecodeHeifPicture(device, pieces)) {
    int stride = 0;
    const uint8_t* pixels =
        heif_image_get_plane_readonly(pieces.image, heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(pieces.image, heif_channel_interleaved);
    const int height = heif_image_get_height(pieces.image, heif_channel_interleaved);
    const bool alpha = heif_image_get_chroma_format(pieces.image) == heif_chroma_interleaved_RGBA;
    if (pixels && width > 0 && height > 0 && stride >= (alpha ? 4 : 3) * width) {
      // A picture larger than the box keeps only the size the box draws it
      // at, as the large-photo path of the other readers does.
      const DrawnRect drawn = FitPicture(width, height);
      const bool smaller =
          drawn.width > 0 && drawn.height > 0 && (drawn.width < width || drawn.height < height);
      picture = AveragedPicture(pixels, width, height, stride, alpha, smaller ? drawn.width : width,
                                smaller ? drawn.height : height);
    }
  }
  ReleaseHeifPieces(pieces);
  return picture;
}

bool HeifDecodesHevc() {
  return heif_have_decoder_for_format(heif_compression_HEVC);
}

bool HeifDecodesAv1() {
  return heif_have_decoder_for_format(heif_compression_AV1);
}
