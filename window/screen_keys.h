// The key bytes of the desktop window: what SDL's key presses and typed text
// put in the key queue. A plain mapping of SDL's key codes, which needs no
// display; the window's thread (graph_screen.cpp) queues what it gives.
#pragma once

#include <SDL2/SDL_keyboard.h>

#include <cstdint>
#include <string>

// The bytes of one key, queued together.
struct KeyBytes {
  uint8_t bytes[2];
  int count;  // 0, 1 or 2
};

// A key press: its character code when it has one and sends no text (Enter,
// Esc, Backspace, Tab, Space, Ctrl with a letter), else 0 and its PC scan
// code (the arrows, the keys above them, F1-F12; the keypad's keys as their
// grey twins while NumLock is off), else nothing: the printable keys come as
// typed text instead.
KeyBytes KeyPressBytes(const SDL_Keysym& keysym);

// Typed text, as UTF-8: each character that Windows-1252 has, as its byte,
// but Space, which comes as a key press.
std::string TypedTextBytes(const char* utf8);
