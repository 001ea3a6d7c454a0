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

// The page drawn on and shown; the picture's comment is on the other one.
int16_t currentPage = 0;
uint8_t lastKey = 0;

// Ends DrawJpegFile in this program. lastKey is not cleared first: Enter that
// left the previous picture ends this loop at once.
void PictureWaitLoop() {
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

// Comment bytes are drawn unchanged, and the picture's wait loop ends
// DrawJpegFile; a second core helps only where it is near.
constexpr JpegDrawOptions kDrawOptions = {
    .keepCommentBytes = true, .pictureWaitLoop = PictureWaitLoop, .helperWhenAvailable = true};

}  // namespace

int main() {
  OpenGraphWindow(kRgbDriver, kMode800x600, "AFISARE JPEG");
  browseDirectory.assign(1, '\\');
  listSkip = 0;
  currentPage = 0;
  do {
    SetDrawPage(currentPage);
    SetShownPage(currentPage);
    std::string name;
    BrowseForJpeg(name);
    ClearGraphWindow();
    DrawJpegFile(ToFileSystemPath(name).c_str(), currentPage, kDrawOptions);
    lastKey = ReadKeyCode();
  } while (lastKey != key::kEsc);
  CloseGraphWindow();
  return 0;
}
