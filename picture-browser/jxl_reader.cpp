#include "picture-browser/jxl_reader.h"

#include <jxl/decode.h>

#include <QImageIOHandler>
#include <algorithm>
#include <limits>

#include "picture-browser/picture_reader.h"

namespace {

constexpr long long kPictureMemoryLimit = static_cast<long long>(kPictureMemoryLimitMb) << 20;
constexpr qint64 kInputPiece = 1 << 20;

bool DecodeJxlPicture(JxlDecoder* decoder, QIODevice& device, QImage& picture) {
  if (JxlDecoderSubscribeEvents(decoder, JXL_DEC_BASIC_INFO | JXL_DEC_FULL_IMAGE) !=
      JXL_DEC_SUCCESS)
    return false;
  QByteArray input;
  JxlPixelFormat format = {4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
  for (;;) {
    switch (JxlDecoderProcessInput(decoder)) {
      case JXL_DEC_NEED_MORE_INPUT: {
        // What the decoder has not used yet stays in front of the next piece.
        const size_t unused = JxlDecoderReleaseInput(decoder);
        const QByteArray more = device.read(kInputPiece);
        if (more.isEmpty()) return false;
        input = input.right(static_cast<qsizetype>(unused)) + more;
        JxlDecoderSetInput(decoder, reinterpret_cast<const uint8_t*>(input.constData()),
                           static_cast<size_t>(input.size()));
        if (device.atEnd()) JxlDecoderCloseInput(decoder);
        break;
      }
      case JXL_DEC_BASIC_INFO: {
        JxlBasicInfo info;
        if (JxlDecoderGetBasicInfo(decoder, &info) != JXL_DEC_SUCCESS) return false;
        const int channels = static_cast<int>(info.num_color_channels + info.num_extra_channels);
        if (info.xsize == 0 || info.ysize == 0 ||
            JxlDecodeBytes(info.xsize, info.ysize, channels) > kPictureMemoryLimit)
          return false;
        const bool grey = info.num_color_channels == 1;
        format.num_channels = grey ? 2 : 4;
        if (!QImageIOHandler::allocateImage(
                QSize(static_cast<int>(info.xsize), static_cast<int>(info.ysize)),
                grey ? QImage::Format_ARGB32 : QImage::Format_RGBA8888, &picture))
          return false;
        break;
      }
      case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
        // Grey and alpha come as two bytes a pixel: half of each line of the
        // picture, spread to four bytes once the frame is done.
        size_t size = 0;
        if (JxlDecoderImageOutBufferSize(decoder, &format, &size) != JXL_DEC_SUCCESS) return false;
        const size_t lineBytes = static_cast<size_t>(picture.width()) * format.num_channels;
        if (size != lineBytes * static_cast<size_t>(picture.height())) return false;
        format.align = static_cast<size_t>(picture.bytesPerLine());
        if (JxlDecoderSetImageOutBuffer(decoder, &format, picture.bits(),
                                        static_cast<size_t>(picture.sizeInBytes())) !=
            JXL_DEC_SUCCESS)
          return false;
        break;
      }
      case JXL_DEC_FULL_IMAGE:
        return true;
      default:  // an error, or the end of a file without a frame
        return false;
    }
  }
}

// Spreads the two bytes of grey and alpha of each pixel to the four of
// ARGB32, from the end of each line backwards so that nothing is read after
// it was written over.
void SpreadGreyAndAlpha(QImage& picture) {
  for (int y = 0; y < picture.height(); ++y) {
    uchar* line = picture.scanLine(y);
    QRgb* pixels = reinterpret_cast<QRgb*>(line);
    for (int x = picture.width() - 1; x >= 0; --x) {
      const int grey = line[2 * x], alpha = line[2 * x + 1];
      pixels[x] = qRgba(grey, grey, grey, alpha);
    }
  }
}

}  // namespace

long long JxlDecodeBytes(long long width, long long height, int channels) {
  // (Measured: 7 bytes a pixel for a lossy 12-megapixel RGB file, 5 for a
  // lossless one.)
  const long long perPixel = 4LL * std::max(channels, 1) + 4;
  // In floating point, capped: a header may claim 2^32 x 2^32 pixels and
  // thousands of channels.
  const double bytes = static_cast<double>(width) * static_cast<double>(height) * perPixel;
  return bytes < 9e18 ? static_cast<long long>(bytes) : std::numeric_limits<long long>::max();
}

QImage ReadJxlPicture(QIODevice& device) {
  JxlDecoder* decoder = JxlDecoderCreate(nullptr);
  if (!decoder) return {};
  QImage picture;
  const bool decoded = DecodeJxlPicture(decoder, device, picture);
  JxlDecoderDestroy(decoder);
  if (!decoded) return {};
  if (picture.format() == QImage::Format_ARGB32) SpreadGreyAndAlpha(picture);
  return picture;
}
