// The scan loop: every MCU of the scan decoded, reconstructed and drawn.
#pragma once

#include "jpeg/jpeg_state.h"

// Every MCU of the scan, until the picture is done, its data has run out or a
// key waits.
void DecodeScan(JpegDecoderState& state);
