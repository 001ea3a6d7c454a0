// md2-gl: shows the model "sydney.md2" of the current folder through OpenGL, one frame
// at a time, every triangle in a random colour. Enter steps to the next frame (with new
// colours), F1 and F2 move the eye out and in, Up and Down raise and lower it, Left and
// Right circle it about the model, Esc ends the program. The passes run without waiting
// for keys.
#include <chrono>
#include <cstdint>
#include <random>

#include "md2/md2_reader.h"
#include "md2/view/frame_view.h"
#include "md2/view/gl_scene.h"
#include "window/key_codes.h"

namespace {

uint32_t MillisecondClock() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

}  // namespace

int main() {
  OpenGlScene();
  FrameRecords records = {};
  md2::OpenModelFile("sydney.md2");
  md2::ReadModelHeader(records.header);
  std::mt19937 random(MillisecondClock());
  FrameState state = kFrameStart;
  uint8_t keyCode = 0;
  do {
    // The frame is read once into the list; the passes only show it.
    BeginModelList();
    EmitFramePass(state, kGlSink, random, records);
    EndModelList();
    do {
      ShowModelList(FrameCamera(state));
      keyCode = PollKey();
      ApplyKey(keyCode, records.header.frameCount, state);
    } while (keyCode != key::kEnter && keyCode != key::kEsc);
  } while (keyCode != key::kEsc);
  md2::CloseModelFile();
  CloseGlScene();
  return 0;
}
