// The bytes the desktop window queues for key presses and typed text.
#include "window/screen_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<int> Pressed(SDL_Keycode sym, uint16_t mod) {
  SDL_Keysym keysym{};
  keysym.sym = sym;
  keysym.mod = mod;
  const KeyBytes key = KeyPressBytes(keysym);
  return std::vector<int>(key.bytes, key.bytes + key.count);
}

TEST(ScreenKeys, AKeyPressIsItsCharacterOrZeroAndItsScanCode) {
  struct Case {
    SDL_Keycode sym;
    uint16_t mod;
    std::vector<int> bytes;
  };
  const Case cases[] = {
      // Letters and Shift come as typed text; Ctrl with a letter is a control.
      {SDLK_a, KMOD_NONE, {}},
      {SDLK_a, KMOD_LSHIFT, {}},
      {SDLK_LSHIFT, KMOD_LSHIFT, {}},
      {SDLK_c, KMOD_RCTRL, {3}},
      {SDLK_RETURN, KMOD_NONE, {13}},
      {SDLK_KP_ENTER, KMOD_NUM, {13}},
      {SDLK_ESCAPE, KMOD_NONE, {27}},
      {SDLK_SPACE, KMOD_LSHIFT, {32}},
      {SDLK_BACKSPACE, KMOD_NONE, {8}},
      {SDLK_TAB, KMOD_NONE, {9}},
      {SDLK_UP, KMOD_NONE, {0, 72}},
      {SDLK_LEFT, KMOD_LSHIFT, {0, 75}},
      {SDLK_PAGEDOWN, KMOD_NONE, {0, 81}},
      // The keypad's keys are their grey twins while NumLock is off, and type
      // their digits as text while it is on.
      {SDLK_KP_8, KMOD_NONE, {0, 72}},
      {SDLK_KP_7, KMOD_NONE, {0, 71}},
      {SDLK_KP_PERIOD, KMOD_NONE, {0, 83}},
      {SDLK_KP_8, KMOD_NUM, {}},
      {SDLK_F1, KMOD_NONE, {0, 59}},
      {SDLK_F2, KMOD_LCTRL, {0, 60}},
      {SDLK_F10, KMOD_NONE, {0, 68}},
      {SDLK_F11, KMOD_NONE, {0, 133}},
      {SDLK_F12, KMOD_NONE, {0, 134}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Pressed(c.sym, c.mod), c.bytes) << "key " << c.sym << ", modifiers " << c.mod;
}

TEST(ScreenKeys, TypedTextIsItsWindows1252BytesWithoutSpaces) {
  struct Case {
    const char* utf8;
    std::string bytes;
  };
  const Case cases[] = {
      {"a", "a"},       {"A", "A"}, {"7", "7"}, {"a b ", "ab"}, {"\u00e9\u20ac", "\xe9\x80"},
      {"\u65e5x", "x"},
  };
  for (const Case& c : cases) EXPECT_EQ(TypedTextBytes(c.utf8), c.bytes) << c.utf8;
}

}  // namespace
