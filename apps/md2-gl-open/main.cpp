// md2-gl-open: asks for an MD2 model with the open-file dialog and plays its animation
// through OpenGL, each frame blending into the next over 50 passes. F1 and F2 move the
// eye out and in, the arrow keys circle it about the model, Enter asks for the next
// model, Esc ends the program. The passes run without waiting for keys.
#include <cstdint>
#include <cstdio>

#include "common/console_text.h"
#include "common/file_dialog.h"
#include "md2/md2_reader.h"
#include "md2/view/animation_view.h"
#include "md2/view/gl_scene.h"
#include "window/key_codes.h"

namespace {

char fileNameBuffer[kFileNameBufferSize];

void ChooseModelFile(char (&buffer)[kFileNameBufferSize]) {
  static const FileDialogFilter filters[] = {{"MD2 files (*.MD2)", "*.md2"},
                                             {"All files (*.*)", "*.*"}};
  ChooseFileWithDialog(buffer, filters, 2, "MD2");
}

}  // namespace

int main() {
  StartFileDialogs();
  OpenGlScene();
  AnimationRecords records = {};
  uint8_t keyCode = 0;
  do {
    ChooseModelFile(fileNameBuffer);
    std::fputs(ConsoleRow(fileNameBuffer).c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    md2::OpenModelFile(fileNameBuffer);
    md2::ReadModelHeader(records.header);
    AnimationState state = StartAnimation(records.header.frameCount);
    do {
      // The list is compiled anew every pass: the model is read from the file each time.
      BeginModelList();
      EmitAnimationPass(state, kGlSink, records);
      EndModelList();
      ShowModelList(AnimationCamera(state));
      keyCode = PollKey();
      ApplyKey(keyCode, state);
      AdvanceFrame(records.header.frameCount, state);
    } while (keyCode != key::kEnter && keyCode != key::kEsc);
    md2::CloseModelFile();
  } while (keyCode != key::kEsc);
  CloseGlScene();
  return 0;
}
