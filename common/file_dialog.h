// The open-file dialog of the viewers that let the user pick a file.
//
// On a desktop it is Qt's own file dialog: open mode, an existing file only,
// the caller's filter pairs with the first one selected, patterns matched
// without regard to case ("*.jpg" offers A.JPG too), the default extension
// added to a typed name that has none, the toolkit's default title and
// starting folder (the folder of the last choice, which Qt keeps in its
// settings, else the current one), no owner window.
//
// Where no dialog can be shown (the window runs off screen with
// GRAPHWINDOW_PLATFORM=offscreen, or Qt has no X display to reach) the same
// question is asked on the console instead: a prompt naming the filters on
// standard error, one line from standard input.
// End of input or an empty line cancels; a name that is not an existing file
// is asked for again, with a short message. Typed names get the default
// extension by the dialog's rule and are handed back as typed, relative ones
// included. The console does not filter: any existing file may be named.
//
// In both forms a name whose default extension names no file finds the file
// of the same name with that extension in other letters: file names are
// case-sensitive here, and "horse" means horse.jpg as much as horse.JPG.
//
// Either way the answer is a path of at most 259 bytes and a NUL. A longer
// path is never cut, since a cut path names another file: the dialog takes
// it as a cancel (with a message on standard error), the console asks again.
#pragma once

#include <cstdio>

constexpr int kFileNameBufferSize = 260;

struct FileDialogFilter {
  const char* description;  // what the user reads, e.g. "JPG files (*.JPG)"
  // Which names it offers, e.g. "*.jpg"; "*.*" offers every file, names
  // without a dot included.
  const char* pattern;
};

// Decides between the dialog and the console and, for the dialog, starts Qt.
// Call it once at the start of main, before OpenGraphWindow: Qt's
// application object belongs on the main thread, created before the window
// starts its own thread. Qt sets the locale from the environment; the
// program's own locale (the C locale, unless it chose another) is put back,
// so that numbers read and print alike in every language.
void StartFileDialogs();

// Asks for an existing file. The buffer is emptied first and holds the
// chosen path afterwards, or stays empty when the user cancels. Returns
// whether a file was chosen. defaultExtension comes without the dot; null or
// empty adds none. Starts the dialogs itself when StartFileDialogs was not
// called.
bool ChooseFileWithDialog(char (&buffer)[kFileNameBufferSize], const FileDialogFilter* filters,
                          int filterCount, const char* defaultExtension);

// The console form, reading names from input and writing the prompt and the
// messages to prompt.
bool ChooseFileOnConsole(char (&buffer)[kFileNameBufferSize], const FileDialogFilter* filters,
                         int filterCount, const char* defaultExtension, FILE* input, FILE* prompt);
