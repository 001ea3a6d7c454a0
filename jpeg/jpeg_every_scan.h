// The path of every scan: the files the first-scan path does not draw right.
#pragma once

#include "jpeg/jpeg_state.h"

// Decodes and draws the file whose segments the marker loop has read up to
// its first scan header (`scanHeaderRead`; without one there is nothing to
// draw): every scan into the coefficient store, with the segments between
// scans, up to the end of the image, the end of the file or a waiting key;
// the picture is drawn once, when the scans are done. A file whose first
// scan holds every component of a sequential frame is drawn MCU by MCU as it
// is decoded instead. Kinds that are not decoded, and pictures too large to
// keep, are drawn as a one-line message.
void DecodeEveryScan(JpegDecoderState& state, bool scanHeaderRead);
