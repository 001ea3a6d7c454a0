// The desktop's open-file dialog as the module "file-dialog-qt.so" offers it:
// Qt and its hundred libraries load only when a dialog can be shown.
#pragma once

#include "common/file_dialog.h"

constexpr const char* kDialogModule = "file-dialog-qt.so";

// Starts Qt's application object when Qt can reach a display; false when it
// cannot, and the console asks instead.
using StartQtDialogsCall = bool (*)();
constexpr const char* kStartQtDialogs = "StartQtFileDialogs";

// Shows the dialog. The buffer holds the chosen path afterwards, or stays
// empty on cancel; whether a file was chosen.
using AskWithQtCall = bool (*)(char (&buffer)[kFileNameBufferSize], const FileDialogFilter* filters,
                               int filterCount, const char* defaultExtension);
constexpr const char* kAskWithQt = "AskWithQtFileDialog";
