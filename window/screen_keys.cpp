#include "window/screen_keys.h"

#include "window/cp1252.h"
#include "window/key_codes.h"

namespace {

// What a keypad key is with NumLock off: its grey twin (Up for 8, Home for
// 7, ...). With NumLock on it types its digit or point instead, as text.
SDL_Keycode GreyTwinOf(const SDL_Keysym& key) {
  if (key.mod & KMOD_NUM) return key.sym;
  switch (key.sym) {
    case SDLK_KP_7:
      return SDLK_HOME;
    case SDLK_KP_8:
      return SDLK_UP;
    case SDLK_KP_9:
      return SDLK_PAGEUP;
    case SDLK_KP_4:
      return SDLK_LEFT;
    case SDLK_KP_6:
      return SDLK_RIGHT;
    case SDLK_KP_1:
      return SDLK_END;
    case SDLK_KP_2:
      return SDLK_DOWN;
    case SDLK_KP_3:
      return SDLK_PAGEDOWN;
    case SDLK_KP_0:
      return SDLK_INSERT;
    case SDLK_KP_PERIOD:
      return SDLK_DELETE;
    default:
      return key.sym;
  }
}

// The 0-prefixed scan code of a key without a character, or 0.
uint8_t ScanCodeOf(const SDL_Keysym& keysym) {
  switch (GreyTwinOf(keysym)) {
    case SDLK_F1:
      return key::kF1;
    case SDLK_F2:
      return key::kF2;
    case SDLK_F3:
      return key::kF3;
    case SDLK_F4:
      return key::kF4;
    case SDLK_F5:
      return key::kF5;
    case SDLK_F6:
      return key::kF6;
    case SDLK_F7:
      return key::kF7;
    case SDLK_F8:
      return key::kF8;
    case SDLK_F9:
      return key::kF9;
    case SDLK_F10:
      return key::kF10;
    case SDLK_F11:
      return key::kF11;
    case SDLK_F12:
      return key::kF12;
    case SDLK_HOME:
      return key::kHome;
    case SDLK_UP:
      return key::kUp;
    case SDLK_PAGEUP:
      return key::kPageUp;
    case SDLK_LEFT:
      return key::kLeft;
    case SDLK_RIGHT:
      return key::kRight;
    case SDLK_END:
      return key::kEnd;
    case SDLK_DOWN:
      return key::kDown;
    case SDLK_PAGEDOWN:
      return key::kPageDown;
    case SDLK_INSERT:
      return key::kInsert;
    case SDLK_DELETE:
      return key::kDelete;
    default:
      return 0;
  }
}

// The character code of a key that sends no text, or -1. Printable keys come
// as text events instead; Space comes as both and is taken here only.
int CharacterOf(const SDL_Keysym& key) {
  switch (key.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return key::kEnter;
    case SDLK_ESCAPE:
      return key::kEsc;
    case SDLK_BACKSPACE:
      return key::kBackspace;
    case SDLK_TAB:
      return key::kTab;
    case SDLK_SPACE:
      return key::kSpace;
    default:
      break;
  }
  if ((key.mod & KMOD_CTRL) && key.sym >= SDLK_a && key.sym <= SDLK_z) return key.sym - SDLK_a + 1;
  return -1;
}

}  // namespace

KeyBytes KeyPressBytes(const SDL_Keysym& keysym) {
  const int character = CharacterOf(keysym);
  if (character >= 0) return {{static_cast<uint8_t>(character)}, 1};
  const uint8_t scan = ScanCodeOf(keysym);
  if (scan != 0) return {{0, scan}, 2};
  return {{}, 0};
}

std::string TypedTextBytes(const char* utf8) {
  std::string bytes = Utf8ToCp1252(utf8, Cp1252Misfits::kLeftOut);
  std::erase(bytes, ' ');
  return bytes;
}
