// HEIC, HEIF and AVIF pictures, read with libheif: the file's primary
// picture, cropped, turned and mirrored as the file's own boxes say (libheif
// applies them), in 8 bits a channel with its alpha. Either coding is read
// whatever the extension: HEVC (HEIC) or AV1 (AVIF) in the same container.
//
// libheif cannot decode a picture smaller than it is, so a picture whose
// decoding would take more than kPictureMemoryLimitMb is refused from the
// size the file declares, before anything is decoded (8-bit pictures of up
// to 134 megapixels are read). A picture larger than the box is kept at the
// size the box draws it at. A file libheif cannot make sense of, or whose
// picture fails to decode, gives a null picture.
#pragma once

#include <QIODevice>
#include <QImage>

QImage ReadHeifPicture(QIODevice& device);

// The most memory the decoding of a picture of width x height takes: the
// decoded planes at their bit depth, twice over while libheif turns or
// converts them to interleaved 8-bit RGB (with alpha when it has some), and
// the video decoder's own pictures.
long long HeifDecodeBytes(long long width, long long height, int bitsPerSample, bool alpha);

// Whether this libheif can decode HEVC and AV1 pictures.
bool HeifDecodesHevc();
bool HeifDecodesAv1();
