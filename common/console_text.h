// Text written to the console that comes from outside (file names).
#pragma once

#include <string>

// The text with every control byte (below 32, and 127) written as "?", so that
// a file name cannot send escape sequences to the user's terminal.
std::string ConsoleRow(const std::string& row);
