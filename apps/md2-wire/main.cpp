// md2-wire: shows the model "faerie.md2" of the current directory as a wire frame in
// light red. Enter steps the frame, the arrow keys tilt and turn the model, Space zooms,
// Esc ends the program. Nothing is drawn between keys; each key draws one pass.
#include "common/read_key.h"
#include "md2/md2_reader.h"
#include "md2/view/wire_view.h"
#include "window/graph_window.h"

int main() {
  OpenGraphWindow(kPaletteDriver, kMode800x600, "MD2 VIEWER");
  int page = 0;
  WireRecords records = {};
  md2::OpenModelFile("faerie.md2");
  md2::ReadModelHeader(records.header);
  WireState state = kStartState;
  SetDrawPage(page);
  SetShownPage(page);
  const WireCanvas canvas = {GraphMaxX(), GraphMaxY(), MakeRgbColor(255, 128, 128), SetDrawColor,
                             DrawLine};

  uint8_t keyCode = 0;
  do {
    DrawWirePass(state, canvas, records);
    // The first pass draws on the shown page; later ones draw hidden and are shown
    // complete, so the window always holds a whole picture while it waits.
    SetShownPage(page);
    keyCode = ReadKey();
    ApplyKey(keyCode, records.header.frameCount, state);
    page = 1 - page;
    SetDrawPage(page);
    ClearGraphWindow();
  } while (keyCode != key::kEsc);

  md2::CloseModelFile();
  CloseGraphWindow();
  return 0;
}
