// jpeg-browse: walks the folders of the file system in a listing drawn in the
// window and shows each JPEG file picked there, fitted to the window. Space
// flips between the picture and its comment, Enter or Esc leaves the picture,
// one more key returns to the listing, and Esc there (after the empty picture
// that follows) ends the program.
#include <cstdint>
#include <string>

#include "apps/jpeg-browse/browser.h"
#include "apps/jpeg-browse/directory_search.h"
#include "common/read_key.h"
#include "jpeg/jpeg_decoder.h"
#include "window/graph_window.h"

namespace {

// What the main loop and the picture's wait loop share.
struct PictureView {
  // The page drawn on and shown; the picture's comment is on the other one.
  int16_t currentPage = 0;
  uint8_t lastKey = 0;
};

// Ends DrawJpegFile in this program. lastKey is not cleared first: Enter that
// left the previous picture ends this loop at once.
void PictureWaitLoop(void* context) {
  PictureView& view = *static_cast<PictureView*>(context);
  int16_t& currentPage = view.currentPage;
  uint8_t& lastKey = view.lastKey;
  do {
    if (KeyWaiting()) lastKey = ReadKey();
    if (lastKey == key::kSpace) {
      currentPage = static_cast<int16_t>(1 - currentPage);
      SetDrawPage(currentPage);
      SetShownPage(currentPage);
      lastKey = 0;
    }
  } while (lastKey != key::kEnter && lastKey != key::kEsc);
  currentPage = 0;
  SetDrawPage(0);
  SetShownPage(0);
  lastKey = 0;
}

}  // namespace

int main() {
  OpenGraphWindow(kRgbDriver, kMode800x600, "AFISARE JPEG");
  BrowsePlace place;
  PictureView view;
  // Comment bytes are drawn unchanged, and the picture's wait loop ends
  // DrawJpegFile; a second core helps only where it is near.
  const JpegDrawOptions drawOptions = {.keepCommentBytes = true,
                                       .pictureWaitLoop = PictureWaitLoop,
                                       .waitContext = &view,
                                       .helperWhenAvailable = true};
  do {
    SetDrawPage(view.currentPage);
    SetShownPage(view.currentPage);
    std::string name;
    BrowseForJpeg(place, name);
    ClearGraphWindow();
    DrawJpegFile(ToFileSystemPath(name).c_str(), view.currentPage, drawOptions);
    view.lastKey = ReadKeyCode();
  } while (view.lastKey != key::kEsc);
  CloseGraphWindow();
  return 0;
}
