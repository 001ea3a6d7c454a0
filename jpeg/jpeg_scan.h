// The scan loop: every MCU of the scan decoded, reconstructed and drawn.
#pragma once

#include "jpeg/jpeg_state.h"

// With a second core: makes the thread that helps DecodeScan, when there is
// none yet, while the file's headers are read, so that it is awake when the
// scan starts.
void PrepareJpegHelper(const JpegDecoderState& state);

// Every MCU of the scan, until the picture is done, its data has run out or a
// key waits.
void DecodeScan(JpegDecoderState& state);
