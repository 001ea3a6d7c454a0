#include "picture-browser/tests/picture_files.h"

#include <jxl/encode.h>
#include <libheif/heif.h>
#include <zlib.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A GIF of one colour whose picture data is LZW codes of three bits that
// never grow: a clear code before every two pixels keeps the code table
// from reaching eight entries.
QByteArray SolidGif(int width, int height, QColor colour) {
  QByteArray gif("GIF89a");
  auto word = [&gif](int value) {
    gif.append(static_cast<char>(value & 0xff));
    gif.append(static_cast<char>(value >> 8));
  };
  word(width);
  word(height);
  gif.append(static_cast<char>(0x80));  // a global table of two colours
  gif.append('\0');                     // background colour
  gif.append('\0');                     // aspect ratio
  for (int i = 0; i < 2; ++i) {
    gif.append(static_cast<char>(colour.red()));
    gif.append(static_cast<char>(colour.green()));
    gif.append(static_cast<char>(colour.blue()));
  }
  gif.append(',');
  word(0);
  word(0);
  word(width);
  word(height);
  gif.append('\0');  // no local table, not interlaced

  const int kClear = 4, kEnd = 5;
  std::vector<unsigned char> data;
  unsigned bits = 0;
  int count = 0;
  auto code = [&](unsigned value) {
    bits |= value << count;
    count += 3;
    while (count >= 8) {
      data.push_back(static_cast<unsigned char>(bits & 0xff));
      bits >>= 8;
      count -= 8;
    }
  };
  const long pixels = static_cast<long>(width) * height;
  for (long i = 0; i < pixels; ++i) {
    if (i % 2 == 0) code(kClear);
    code(0);
  }
  code(kEnd);
  if (count > 0) data.push_back(static_cast<unsigned char>(bits & 0xff));

  gif.append('\2');  // minimum code size
  for (size_t at = 0; at < data.size(); at += 255) {
    const size_t size = std::min<size_t>(255, data.size() - at);
    gif.append(static_cast<char>(size));
    gif.append(reinterpret_cast<const char*>(&data[at]), static_cast<qsizetype>(size));
  }
  gif.append('\0');
  gif.append(';');
  return gif;
}

// The bits of an entropy-coded segment, first bit highest, with a zero byte
// stuffed after every 0xFF.
struct BitWriter {
  QByteArray& out;
  unsigned bits = 0;
  int count = 0;
};

void PutBits(BitWriter& writer, unsigned value, int length) {
  for (int i = length - 1; i >= 0; --i) {
    writer.bits = writer.bits << 1 | ((value >> i) & 1);
    if (++writer.count < 8) continue;
    writer.out.append(static_cast<char>(writer.bits));
    if (writer.bits == 0xff) writer.out.append('\0');
    writer.bits = 0;
    writer.count = 0;
  }
}

void PutBlock(BitWriter& writer, int dcDifference) {
  // The DC table: category 0 is "0", categories 1 to 8 are 10000 to 10111.
  // The AC table holds one code, "0": the end of the block.
  int category = 0;
  while ((std::abs(dcDifference) >> category) != 0) ++category;
  if (category == 0) {
    PutBits(writer, 0, 1);
  } else {
    PutBits(writer, 16 + category - 1, 5);
    const int extra = dcDifference > 0 ? dcDifference : dcDifference + (1 << category) - 1;
    PutBits(writer, static_cast<unsigned>(extra), category);
  }
  PutBits(writer, 0, 1);
}

void AppendSegment(QByteArray& jpeg, int marker, const std::vector<int>& body) {
  const int length = static_cast<int>(body.size()) + 2;
  for (int byte : {0xff, marker, length >> 8, length & 0xff}) jpeg.append(static_cast<char>(byte));
  for (int byte : body) jpeg.append(static_cast<char>(byte));
}

bool WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

void AppendLittleEndian(QByteArray& bytes, quint32 value, int length) {
  for (int i = 0; i < length; ++i) bytes.append(static_cast<char>(value >> (8 * i)));
}

void AppendBigEndian(QByteArray& bytes, quint32 value, int length) {
  for (int i = length - 1; i >= 0; --i) bytes.append(static_cast<char>(value >> (8 * i)));
}

// Uncompressed, 24 bits a pixel, top row first, with the footer of the
// format's second version (Qt's reader wants it).
QByteArray Tga(const QImage& picture) {
  QByteArray tga(2, '\0');
  tga.append('\2');
  tga.append(QByteArray(9, '\0'));
  AppendLittleEndian(tga, picture.width(), 2);
  AppendLittleEndian(tga, picture.height(), 2);
  tga.append('\x18');
  tga.append('\x20');
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const QRgb pixel = picture.pixel(x, y);
      for (int channel : {qBlue(pixel), qGreen(pixel), qRed(pixel)})
        tga.append(static_cast<char>(channel));
    }
  tga.append(QByteArray(8, '\0'));
  tga.append(QByteArray("TRUEVISION-XFILE.\0", 18));
  return tga;
}

// One square of a unit for each pixel, on a canvas of a unit a pixel, drawn
// without smoothing its edges (squares that meet between two screen pixels
// would show a seam); a picture of one colour is one rectangle.
QByteArray Svg(const QImage& picture) {
  QByteArray svg = QString(
                       "<svg xmlns='http://www.w3.org/2000/svg' width='%1' height='%2' "
                       "shape-rendering='crispEdges'>\n")
                       .arg(picture.width())
                       .arg(picture.height())
                       .toUtf8();
  bool solid = true;
  for (int y = 0; y < picture.height() && solid; ++y)
    for (int x = 0; x < picture.width() && solid; ++x)
      solid = picture.pixel(x, y) == picture.pixel(0, 0);
  if (solid)
    return svg + QString("<rect width='%1' height='%2' fill='%3'/>\n</svg>\n")
                     .arg(picture.width())
                     .arg(picture.height())
                     .arg(picture.pixelColor(0, 0).name())
                     .toUtf8();
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      svg += QString("<rect x='%1' y='%2' width='1' height='1' fill='%3'/>\n")
                 .arg(x)
                 .arg(y)
                 .arg(picture.pixelColor(x, y).name())
                 .toUtf8();
  return svg + "</svg>\n";
}

QByteArray Gzip(const QByteArray& bytes) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return {};
  QByteArray out(static_cast<qsizetype>(deflateBound(&stream, bytes.size()) + 32), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const bool done = deflate(&stream, Z_FINISH) == Z_STREAM_END;
  out.truncate(static_cast<qsizetype>(stream.total_out));
  deflateEnd(&stream);
  return done ? out : QByteArray();
}

// libheif writes the file through this.
heif_error WriteToBytes(heif_context*, const void* data, size_t size, void* userdata) {
  static_cast<QByteArray*>(userdata)->append(static_cast<const char*>(data),
                                             static_cast<qsizetype>(size));
  return {heif_error_Ok, heif_suberror_Unspecified, ""};
}

// HEIC (HEVC) or AVIF (AV1), without loss, turned by irot and imir boxes
// that libheif writes for the orientation.
QByteArray Heif(const QImage& picture, heif_compression_format coding, int orientation) {
  QByteArray bytes;
  heif_context* context = heif_context_alloc();
  heif_image* image = nullptr;
  heif_encoder* encoder = nullptr;
  heif_encoding_options* options = heif_encoding_options_alloc();
  const int width = picture.width(), height = picture.height();
  bool ok =
      heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image)
              .code == heif_error_Ok &&
      heif_image_add_plane(image, heif_channel_interleaved, width, height, 8).code ==
          heif_error_Ok &&
      heif_context_get_encoder_for_format(context, coding, &encoder).code == heif_error_Ok;
  if (ok) {
    int stride = 0;
    uint8_t* rgb = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const QRgb pixel = picture.pixel(x, y);
        uint8_t* at = rgb + y * stride + 3 * x;
        at[0] = static_cast<uint8_t>(qRed(pixel));
        at[1] = static_cast<uint8_t>(qGreen(pixel));
        at[2] = static_cast<uint8_t>(qBlue(pixel));
      }
    heif_encoder_set_lossless(encoder, 1);
    options->image_orientation = static_cast<heif_orientation>(orientation);
    heif_writer writer = {1, WriteToBytes};
    ok = heif_context_encode_image(context, image, encoder, options, nullptr).code ==
             heif_error_Ok &&
         heif_context_write(context, &writer, &bytes).code == heif_error_Ok;
  }
  heif_encoding_options_free(options);
  if (encoder) heif_encoder_release(encoder);
  if (image) heif_image_release(image);
  heif_context_free(context);
  return ok ? bytes : QByteArray();
}

// JPEG XL without loss, in the picture's own colours (RGB, or grey for a
// Format_Grayscale8 picture), with the orientation in its header; or lossy
// with libjxl's defaults.
QByteArray Jxl(const QImage& picture, int orientation, bool lossless = true) {
  const bool grey = picture.format() == QImage::Format_Grayscale8;
  const QImage pixels = grey ? picture : picture.convertToFormat(QImage::Format_RGB888);
  JxlEncoder* encoder = JxlEncoderCreate(nullptr);
  JxlBasicInfo info;
  JxlEncoderInitBasicInfo(&info);
  info.xsize = static_cast<uint32_t>(pixels.width());
  info.ysize = static_cast<uint32_t>(pixels.height());
  info.bits_per_sample = 8;
  info.num_color_channels = grey ? 1 : 3;
  info.uses_original_profile = lossless ? JXL_TRUE : JXL_FALSE;
  info.orientation = static_cast<JxlOrientation>(orientation);
  JxlColorEncoding colour;
  JxlColorEncodingSetToSRGB(&colour, grey ? JXL_TRUE : JXL_FALSE);
  JxlEncoderFrameSettings* settings = nullptr;
  bool ok = JxlEncoderSetBasicInfo(encoder, &info) == JXL_ENC_SUCCESS &&
            JxlEncoderSetColorEncoding(encoder, &colour) == JXL_ENC_SUCCESS &&
            (settings = JxlEncoderFrameSettingsCreate(encoder, nullptr)) != nullptr &&
            (!lossless || JxlEncoderSetFrameLossless(settings, JXL_TRUE) == JXL_ENC_SUCCESS);
  // Lines of the frame without the padding Qt keeps at their ends.
  const int lineBytes = pixels.width() * (grey ? 1 : 3);
  QByteArray frame;
  for (int y = 0; y < pixels.height(); ++y)
    frame.append(reinterpret_cast<const char*>(pixels.constScanLine(y)), lineBytes);
  const JxlPixelFormat format = {grey ? 1u : 3u, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
  ok = ok && JxlEncoderAddImageFrame(settings, &format, frame.constData(),
                                     static_cast<size_t>(frame.size())) == JXL_ENC_SUCCESS;
  JxlEncoderCloseInput(encoder);
  QByteArray bytes(4096, '\0');
  size_t written = 0;
  while (ok) {
    uint8_t* next = reinterpret_cast<uint8_t*>(bytes.data()) + written;
    size_t room = static_cast<size_t>(bytes.size()) - written;
    const JxlEncoderStatus status = JxlEncoderProcessOutput(encoder, &next, &room);
    written = static_cast<size_t>(next - reinterpret_cast<uint8_t*>(bytes.data()));
    if (status == JXL_ENC_SUCCESS) break;
    ok = status == JXL_ENC_NEED_MORE_OUTPUT;
    bytes.resize(bytes.size() * 2);
  }
  JxlEncoderDestroy(encoder);
  return ok ? bytes.left(static_cast<qsizetype>(written)) : QByteArray();
}

QByteArray QtWritten(const QImage& picture, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  if (QByteArray(format) == "webp") writer.setQuality(100);  // without loss
  return writer.write(picture) ? bytes : QByteArray();
}

// The TIFF file Qt writes with an orientation tag, the tag's value then set
// to `orientation` (Qt writes the tag only for a turn, in its own terms).
QByteArray TiffWithOrientation(const QImage& picture, int orientation) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "tiff");
  writer.setTransformation(QImageIOHandler::TransformationMirror);
  if (!writer.write(picture) || !bytes.startsWith("II*")) return {};
  auto number = [&bytes](qsizetype at, int length) {
    quint32 value = 0;
    for (int i = length - 1; i >= 0; --i) value = value << 8 | static_cast<uchar>(bytes[at + i]);
    return value;
  };
  const qsizetype directory = number(4, 4);
  const qsizetype entries = number(directory, 2);
  for (qsizetype i = 0; i < entries; ++i) {
    const qsizetype at = directory + 2 + 12 * i;
    if (number(at, 2) != 0x0112) continue;
    bytes[at + 8] = static_cast<char>(orientation);
    bytes[at + 9] = '\0';
    return bytes;
  }
  return {};
}

}  // namespace

QByteArray ExifOrientationBlock(int orientation, bool bigEndian) {
  auto append = [bigEndian](QByteArray& bytes, quint32 value, int length) {
    bigEndian ? AppendBigEndian(bytes, value, length) : AppendLittleEndian(bytes, value, length);
  };
  QByteArray exif = bigEndian ? QByteArray("MM\0\x2a", 4) : QByteArray("II\x2a\0", 4);
  append(exif, 8, 4);       // the first directory
  append(exif, 1, 2);       // one entry:
  append(exif, 0x0112, 2);  // Orientation,
  append(exif, 3, 2);       // a 16-bit number,
  append(exif, 1, 4);       // one of them,
  append(exif, orientation, 2);
  append(exif, 0, 2);
  append(exif, 0, 4);  // no next directory
  return exif;
}

QByteArray JpegWithExif(const QImage& picture, const QByteArray& app1Body) {
  QByteArray jpeg = QtWritten(picture, "jpeg");
  if (jpeg.isEmpty()) return {};
  QByteArray segment("\xff\xe1");
  AppendBigEndian(segment, static_cast<quint32>(app1Body.size() + 2), 2);
  jpeg.insert(2, segment + app1Body);
  return jpeg;
}

QByteArray WebpWithExif(const QImage& picture, const QByteArray& exif) {
  // The simple file Qt writes ("RIFF", length, "WEBP", one picture chunk)
  // made an extended one: a VP8X chunk that says there is an EXIF chunk,
  // the picture chunk, and the EXIF chunk.
  const QByteArray simple = QtWritten(picture, "webp");
  if (simple.size() < 20) return {};
  QByteArray body("WEBPVP8X");
  AppendLittleEndian(body, 10, 4);
  body.append('\x08');  // an EXIF chunk follows
  body.append(QByteArray(3, '\0'));
  AppendLittleEndian(body, static_cast<quint32>(picture.width() - 1), 3);
  AppendLittleEndian(body, static_cast<quint32>(picture.height() - 1), 3);
  body += simple.mid(12);
  body += "EXIF";
  AppendLittleEndian(body, static_cast<quint32>(exif.size()), 4);
  body += exif;
  if (exif.size() % 2) body.append('\0');
  QByteArray riff("RIFF");
  AppendLittleEndian(riff, static_cast<quint32>(body.size()), 4);
  return riff + body;
}

QByteArray LossyJxl(const QImage& picture) {
  return Jxl(picture, 1, false);
}

bool WritePicture(const QString& path, const char* format, const QImage& picture) {
  const QByteArray name(format);
  QByteArray bytes;
  if (name == "tga")
    bytes = Tga(picture);
  else if (name == "svg")
    bytes = Svg(picture);
  else if (name == "svgz")
    bytes = Gzip(Svg(picture));
  else if (name == "heic")
    bytes = Heif(picture, heif_compression_HEVC, 1);
  else if (name == "avif")
    bytes = Heif(picture, heif_compression_AV1, 1);
  else if (name == "jxl")
    bytes = Jxl(picture, 1);
  else if (name != "gif")
    bytes = QtWritten(picture, format);
  return !bytes.isEmpty() && WriteBytes(path, bytes);
}

bool WriteOrientedPicture(const QString& path, const char* format, const QImage& stored,
                          int orientation) {
  const QByteArray name(format);
  QByteArray bytes;
  if (name == "jpeg")
    bytes =
        JpegWithExif(stored, QByteArray("Exif\0\0", 6) + ExifOrientationBlock(orientation, true));
  else if (name == "tiff")
    bytes = TiffWithOrientation(stored, orientation);
  else if (name == "webp")
    bytes = WebpWithExif(stored, ExifOrientationBlock(orientation, false));
  else if (name == "heic")
    bytes = Heif(stored, heif_compression_HEVC, orientation);
  else if (name == "avif")
    bytes = Heif(stored, heif_compression_AV1, orientation);
  else if (name == "jxl")
    bytes = Jxl(stored, orientation);
  return !bytes.isEmpty() && WriteBytes(path, bytes);
}

// The encoders keep a little memory of their own to the end of the process
// (x265 its tables), and dav1d, libheif's AV1 decoder, loses a block on some
// damaged files: memory of those libraries, not of the browser, which the
// leak checker of the sanitizer builds leaves out.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libx265.so\nleak:libaom.so\nleak:libdav1d.so\n";
}

bool WriteSolidJpeg(const QString& path, int width, int height, QColor colour) {
  const double r = colour.red(), g = colour.green(), b = colour.blue();
  const int levels[3] = {
      static_cast<int>(std::lround(0.299 * r + 0.587 * g + 0.114 * b)),
      static_cast<int>(std::lround(128 - 0.168736 * r - 0.331264 * g + 0.5 * b)),
      static_cast<int>(std::lround(128 + 0.5 * r - 0.418688 * g - 0.081312 * b))};
  QByteArray jpeg("\xff\xd8");
  // Every quantisation step 8: a block's DC value is its level less 128.
  std::vector<int> quantisation = {0};
  quantisation.resize(65, 8);
  AppendSegment(jpeg, 0xdb, quantisation);
  AppendSegment(jpeg, 0xc0,
                {8, height >> 8, height & 0xff, width >> 8, width & 0xff, 3, 1, 0x22, 0, 2, 0x11, 0,
                 3, 0x11, 0});
  AppendSegment(jpeg, 0xc4,
                {0x00, 1, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8});
  AppendSegment(jpeg, 0xc4, {0x10, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00});
  AppendSegment(jpeg, 0xda, {3, 1, 0x00, 2, 0x00, 3, 0x00, 0, 63, 0});
  BitWriter writer{jpeg};
  const long mcus = static_cast<long>((width + 15) / 16) * ((height + 15) / 16);
  for (long mcu = 0; mcu < mcus; ++mcu) {
    // Four luma blocks, then one of each chroma; only the first block of a
    // component differs from the one before.
    for (int block = 0; block < 4; ++block)
      PutBlock(writer, mcu == 0 && block == 0 ? levels[0] - 128 : 0);
    PutBlock(writer, mcu == 0 ? levels[1] - 128 : 0);
    PutBlock(writer, mcu == 0 ? levels[2] - 128 : 0);
  }
  if (writer.count > 0) PutBits(writer, 0xff, 8 - writer.count);
  jpeg.append("\xff\xd9");
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(jpeg) == jpeg.size();
}

bool WriteSolidPicture(const QString& path, const char* format, int width, int height,
                       QColor colour) {
  if (QByteArray(format) == "gif") {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(SolidGif(width, height, colour)) > 0;
  }
  QImage picture(width, height, QImage::Format_RGB32);
  picture.fill(colour);
  return WritePicture(path, format, picture);
}

long long ProcessStatusMb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string name;
  long long kb = 0;
  while (status >> name)
    if (name == field && status >> kb) break;
  return kb >> 10;
}
