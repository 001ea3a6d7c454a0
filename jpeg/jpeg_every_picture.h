// Drawing on the path of every scan: which of the picture's lines are
// plotted, and each MCU reconstructed from the coefficient store and plotted
// in the picture's colours, with the placement and the order of the
// first-scan path.
#pragma once

#include <cstdint>

#include "jpeg/jpeg_state.h"

// placement.reads.columnPlotted and rowPlotted: the lines whose pixels the page
// keeps after every MCU (every line when the calls are traced), as the
// first-scan path plans them; or, with `finalOnly`, only those the finished
// page shows, one for each window column and row, traced or not: what a
// sparse store keeps.
void PlanPlottedLines(JpegDecoderState& state, bool finalOnly);

// Plots the pixels of the MCU at picture position (mcuX, mcuY) at rows[] and
// columns[] (MCU rows and columns, from the last back) with MakeRgbColor and
// PlotPixel, each converted from the samples of picture.planes its
// component's sampleRow and sampleColumn point to.
void PlotPictureMcu(JpegDecoderState& state, int32_t mcuX, int32_t mcuY, const int* rows,
                    int rowCount, const int* columns, int columnCount);
// Reconstructs the samples that MCU (mx, my) of the picture needs from the
// store and plots its pixels, from the last row and column back; with the
// plain stages every pixel and sample. Returns whether it plotted any.
bool DrawPictureMcu(JpegDecoderState& state, int32_t mx, int32_t my);
// Every MCU that holds decoded data, MCU by MCU, stopping at a waiting key
// (and then false).
bool DrawStoredPicture(JpegDecoderState& state);
