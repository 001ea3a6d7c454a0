// The DXF reader of dxf-view.
//
// DrawDxfFile reads a DXF drawing in text form once, line by line, and draws
// every entity it recognises as soon as it has read it: LINE, CIRCLE, ARC,
// POINT, TEXT and MTEXT, POLYLINE with its VERTEX entities up to SEQEND,
// LWPOLYLINE, SOLID and 3DFACE (its outline, seen from above). It does not
// parse the DXF structure: keywords and group codes are recognised by
// comparing whole lines, byte for byte, with fixed texts (" 10", "LINE"), on
// any line of the file, value lines included. A file that writes its group
// codes without leading blanks ("0" before its first "SECTION") reads as its
// right-aligned twin would. Header extents ($EXTMIN, $EXTMAX) stretch the
// drawing over the whole window; without them a drawing unit is a pixel.
// Nothing else is read: no layers, colours, line types, blocks or inserts.
//
// Bad input: a file that cannot be opened draws nothing. A value that is not
// a number ends the drawing at once with DxfRunError 106, a failure to read
// the file with DxfRunError 100; the program turns either into its run-time
// error report. A search that runs into the end of the file ends the pass as
// an "EOF" line does, without drawing the entity it was reading. Figures that
// cannot be placed in the window's 16-bit coordinates are skipped; lines are
// cut to them along their own direction.
#pragma once

#include <cstdint>

// Draws the file into the graphics window, its lines, circles and polylines
// sketched when `sketched` is true and exact otherwise. Returns after the
// "EOF" line or the end of the file, after the first scan cycle at whose end
// a key is waiting (the key stays queued), or at once when the file cannot be
// opened. Throws DxfRunError; the file is closed by then.
void DrawDxfFile(const char* fileName, bool sketched);

// The entities the last DrawDxfFile call placed, those in block references
// counted one by one: for the benchmark.
int64_t DxfEntitiesPlaced();

// The run-time error that ends dxf-view: a code and the address of the code
// that met it.
struct DxfRunError {
  int code;
  const void* address;
};

// A value that is not a number, or a number asked for at the end of the file.
constexpr int kDxfBadNumber = 106;
// Any other failure to read the open file.
constexpr int kDxfReadFailed = 100;
