// The one way the viewers read a key.
#pragma once

#include <cstdint>

#include "window/key_codes.h"

// Waits for a key and returns its code: the character code of an ordinary key
// or the scan code that follows the 0 of an extended key. The two are not
// told apart, so "H" acts like Up.
uint8_t ReadKey();
