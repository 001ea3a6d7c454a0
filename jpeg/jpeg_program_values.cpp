// The program-wide values of the JPEG programs. They sit in a file of their own
// so that a program that defines them itself links without a clash: the
// linker then never takes this file from the library.
#include "jpeg/jpeg_decoder.h"

int16_t currentPage = 0;
JpegProgramChoices jpegProgramChoices;
