// jpeg-open: asks for a JPEG file with the open-file dialog and shows it
// fitted to the window. Space flips between the picture and its comment,
// Enter asks for the next file, Esc ends the program.
#include <cstdint>

#include "common/file_dialog.h"
#include "common/read_key.h"
#include "jpeg/jpeg_decoder.h"
#include "window/graph_window.h"

namespace {

char fileNameBuffer[260];

// Comment bytes outside 32-122 are drawn as spaces; the main loop waits; a
// second core helps only where it is near.
constexpr JpegDrawOptions kDrawOptions = {
    .keepCommentBytes = false, .pictureWaitLoop = nullptr, .helperWhenAvailable = true};

void ChooseJpegFile(char (&buffer)[260]) {
  static const FileDialogFilter filters[] = {{"JPG files (*.JPG)", "*.jpg"},
                                             {"All files (*.*)", "*.*"}};
  ChooseFileWithDialog(buffer, filters, 2, "JPG");
}

}  // namespace

int main() {
  StartFileDialogs();

  OpenGraphWindow(kRgbDriver, kMode800x600, "AFISARE JPEG");
  // The page drawn on and shown; the picture's comment is on the other one.
  int16_t currentPage = 0;
  uint8_t lastKey = 0;
  do {
    currentPage = 0;
    SetDrawPage(0);
    SetShownPage(0);
    ChooseJpegFile(fileNameBuffer);
    ClearGraphWindow();
    DrawJpegFile(fileNameBuffer, currentPage, kDrawOptions);
    // Polls without pausing; a key pressed during decoding stopped it and is
    // read here first.
    do {
      lastKey = 0;
      if (KeyWaiting()) lastKey = ReadKey();
      if (lastKey == key::kSpace) {
        currentPage = static_cast<int16_t>(1 - currentPage);
        SetDrawPage(currentPage);
        SetShownPage(currentPage);
      }
    } while (lastKey != key::kEnter && lastKey != key::kEsc);
  } while (lastKey != key::kEsc);
  CloseGraphWindow();
  return 0;
}
