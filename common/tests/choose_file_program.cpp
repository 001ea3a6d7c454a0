// Asks for a picture the way the JPEG viewer does, with its window open,
// prints "1 PATH" or "0 " for a cancel, then waits for Esc in the window.
// The on-screen dialog test drives it.
#include <cstdio>

#include "common/file_dialog.h"
#include "common/read_key.h"
#include "window/graph_window.h"

int main() {
  StartFileDialogs();
  OpenGraphWindow(9, 6, "T");
  const FileDialogFilter filters[] = {{"JPG files (*.JPG)", "*.jpg"}, {"All files (*.*)", "*.*"}};
  char name[kFileNameBufferSize];
  const bool chosen = ChooseFileWithDialog(name, filters, 2, "JPG");
  std::printf("%d %s\n", chosen ? 1 : 0, name);
  std::fflush(stdout);
  while (ReadKey() != key::kEsc) {
  }
  CloseGraphWindow();
}
