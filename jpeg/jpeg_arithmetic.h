// Arithmetic decoding on the path of every scan: the adaptive binary
// decoder of arithmetic-coded frames (sequential and progressive), with its
// probability estimates, and the procedures that decode one block of each
// kind of scan with it into the coefficient store, as the Huffman
// procedures do.
//
// What it reads: the data of a scan up to its marker, through the scan's
// JpegBitReader; past a marker the decoder is fed zero bytes, as the coding
// expects (an encoder may leave out the zeros at the end of its data). The
// statistics are conditioned by the DAC segments read before the scan
// (their defaults without one).
//
// Bad input: the decoder only ever indexes its own tables with its own
// values; table numbers come bounded from the scan header, the DAC values
// are only compared. A magnitude or a run that passes what the format allows
// ends the data of the scan up to its next restart, and so do a file that
// ends inside the data and zeros past the marker beyond what any encoder
// leaves out: what came before is drawn.
#pragma once

#include "jpeg/jpeg_every_entropy.h"

// The procedures of arithmetic-coded scans: startScan and restart clear the
// statistics, the predictors and the DC conditioning and start the decoder
// on the next two bytes of data.
extern const JpegEntropyDecoder kArithmeticDecoder;
