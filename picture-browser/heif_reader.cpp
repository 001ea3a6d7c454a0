#include "picture-browser/heif_reader.h"

#include <libheif/heif.h>

#include <algorithm>
#include <limits>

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
  if (width <= 0 || height <= 0 || HeifDecodeBytes(width, height, bits) > kPictureMemoryLimit)
    return false;
  pieces.options = heif_decoding_options_alloc();
  if (!pieces.options) return false;
  pieces.options->convert_hdr_to_8bit = 1;
  return heif_decode_image(handle, &pieces.image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA,
                           pieces.options)
             .code == heif_error_Ok;
}

}  // namespace

long long HeifDecodeBytes(long long width, long long height, int bitsPerSample) {
  // Per pixel: the three colour planes and the alpha plane as decoded (two
  // bytes a sample above 8 bits), as many again for a step of conversion,
  // the interleaved RGBA picture and the browser's copy of it. (Measured: 12
  // bytes a pixel for a 12-megapixel 8-bit file.)
  const long long sampleBytes = bitsPerSample > 8 ? 2 : 1;
  // In floating point, capped: a file may claim 2^31 x 2^31 pixels.
  const double bytes =
      static_cast<double>(width) * static_cast<double>(height) * (2 * 4 * sampleBytes + 4 + 4);
  return bytes < 9e18 ? static_cast<long long>(bytes) : std::numeric_limits<long long>::max();
}

QImage ReadHeifPicture(QIODevice& device) {
  HeifPieces pieces;
  QImage picture;
  if (DecodeHeifPicture(device, pieces)) {
    int stride = 0;
    const uint8_t* rgba =
        heif_image_get_plane_readonly(pieces.image, heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(pieces.image, heif_channel_interleaved);
    const int height = heif_image_get_height(pieces.image, heif_channel_interleaved);
    if (rgba && width > 0 && height > 0 && stride >= 4 * width)
      picture = QImage(rgba, width, height, stride, QImage::Format_RGBA8888)
                    .convertToFormat(QImage::Format_ARGB32);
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
