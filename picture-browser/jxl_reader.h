// JPEG XL pictures, read with libjxl: the first frame (the whole picture of
// a still file, the first one of an animation), turned as the file's header
// says (libjxl applies it), in 8 bits a channel with its alpha; grey
// pictures come out grey.
//
// libjxl cannot decode a picture smaller than it is, so a picture whose
// decoding would take more than kPictureMemoryLimitMb is refused from the
// size its header declares, before any of it is decoded. The file is read
// in pieces as the decoder asks for them. A file libjxl refuses, or one that
// ends before its first frame does, gives a null picture.
#pragma once

#include <QIODevice>
#include <QImage>

QImage ReadJxlPicture(QIODevice& device);

// The most memory the decoding of a picture of width x height with
// `channels` channels takes: libjxl's frame in 32-bit floats and the 8-bit
// picture it writes out.
long long JxlDecodeBytes(long long width, long long height, int channels);
