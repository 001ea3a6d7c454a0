// The open-file dialog: Qt's file dialog on a desktop, a prompt on the
// console elsewhere.
#include "common/file_dialog.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "common/file_dialog_module.h"
#include "common/file_names.h"
#include "window/viewer_module.h"

namespace {

enum class DialogForm { kNotStarted, kConsole, kQt };

// Leaves kNotStarted once and then stays fixed, so later questions take the same form.
DialogForm dialogForm = DialogForm::kNotStarted;
AskWithQtCall askWithQt = nullptr;

bool WindowOffScreen() {
  const char* platform = std::getenv("GRAPHWINDOW_PLATFORM");
  return platform && std::strcmp(platform, "offscreen") == 0;
}

// Loads the dialog's module and starts Qt; false, with the console to ask
// instead, when the module is missing or Qt cannot reach a display.
bool StartQt() {
  const char* error = nullptr;
  // Both entries are looked up before Qt is started, so a true result guarantees that askWithQt is
  // set and ChooseFileWithDialog can call it unchecked.
  const auto start = reinterpret_cast<StartQtDialogsCall>(
      ViewerModuleEntry(kDialogModule, kStartQtDialogs, &error));
  if (start)
    askWithQt =
        reinterpret_cast<AskWithQtCall>(ViewerModuleEntry(kDialogModule, kAskWithQt, &error));
  if (!start || !askWithQt) {
    std::fprintf(stderr, "open-file dialog: %s; asking on the console\n", error);
    return false;
  }
  return start();
}

}  // namespace

void StartFileDialogs() {
  if (dialogForm != DialogForm::kNotStarted) return;
  // The off-screen test comes first, so such a run never loads the dialog's module.
  dialogForm = !WindowOffScreen() && StartQt() ? DialogForm::kQt : DialogForm::kConsole;
}

bool ChooseFileWithDialog(char (&buffer)[kFileNameBufferSize], const FileDialogFilter* filters,
                          int filterCount, const char* defaultExtension) {
  buffer[0] = '\0';
  StartFileDialogs();
  if (dialogForm == DialogForm::kConsole)
    return ChooseFileOnConsole(buffer, filters, filterCount, defaultExtension, stdin, stderr);

  return askWithQt(buffer, filters, filterCount, defaultExtension);
}

bool ChooseFileOnConsole(char (&buffer)[kFileNameBufferSize], const FileDialogFilter* filters,
                         int filterCount, const char* defaultExtension, FILE* input, FILE* prompt) {
  buffer[0] = '\0';
  std::fputs("File to open -", prompt);
  for (int i = 0; i < filterCount; ++i)
    std::fprintf(prompt, "%s %s", i == 0 ? "" : ",", filters[i].description);
  std::fputc('\n', prompt);
  if (defaultExtension && *defaultExtension)
    std::fprintf(prompt, "(\".%s\" is added to a name without extension; ", defaultExtension);
  else
    std::fputs("(", prompt);
  std::fputs("an empty line cancels)\n", prompt);

  // getline allocates this buffer and enlarges it as needed; it is reused for each answer and
  // freed once after the loop.
  char* line = nullptr;
  size_t capacity = 0;
  bool chosen = false;
  for (;;) {
    std::fputs("File name: ", prompt);
    std::fflush(prompt);
    ssize_t length = getline(&line, &capacity, input);
    // End of input and a read error both give -1. A last line without a newline still has a
    // positive length and counts as an answer.
    if (length <= 0) {
      std::fputc('\n', prompt);  // end the prompt's line
      break;
    }
    // The newline goes first, so that a bare Enter leaves length 0 and cancels.
    if (line[length - 1] == '\n') line[--length] = '\0';
    if (length == 0) break;

    // The extension is added before the search on disk, which only considers paths ending in it:
    // with "jpg", "horse" becomes horse.jpg, then horse.JPG if only that exists.
    const std::string name = WithExtensionAsOnDisk(
        WithDefaultExtension(std::string(line, length), defaultExtension), defaultExtension);
    struct stat status;
    // The length is checked after the extension is added: 259 bytes and the NUL just fill the
    // buffer, 260 are refused.
    if (name.size() >= kFileNameBufferSize) {
      // getline accepts NUL bytes within a line, but stat would stop at the first one and test a
      // shorter name.
      std::fprintf(prompt, "The name is longer than %d characters.\n", kFileNameBufferSize - 1);
    } else if (name.find('\0') != std::string::npos || stat(name.c_str(), &status) != 0) {
      std::fprintf(prompt, "No file \"%s\".\n", name.c_str());
    } else if (S_ISDIR(status.st_mode)) {
      std::fprintf(prompt, "\"%s\" is a folder.\n", name.c_str());
    } else {
      std::memcpy(buffer, name.c_str(), name.size() + 1);
      chosen = true;
      break;
    }
  }
  std::free(line);
  return chosen;
}
