// The open-file dialog: Qt's file dialog on a desktop, a prompt on the
// console elsewhere.
#include "common/file_dialog.h"

#include <dirent.h>
#include <errno.h>  // program_invocation_name
#include <sys/stat.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QByteArray>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

enum class DialogForm { kNotStarted, kConsole, kQt };

DialogForm dialogForm = DialogForm::kNotStarted;
// Lives for the rest of the run. It is never deleted: at exit Qt's own
// globals may already be gone.
QApplication* application = nullptr;

bool WindowOffScreen() {
  const char* platform = std::getenv("GRAPHWINDOW_PLATFORM");
  return platform && std::strcmp(platform, "offscreen") == 0;
}

// Qt ends the process when its platform cannot start, so ask the X server
// first, the way Qt's X platform connects. A platform the user names in
// QT_QPA_PLATFORM is taken at its word.
bool QtCanStart() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && *platform) return true;
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  const bool connected = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return connected;
}

// The dialog's extension rule: a name whose last part has no dot gets the
// default extension.
std::string WithDefaultExtension(std::string name, const char* defaultExtension) {
  if (!defaultExtension || !*defaultExtension) return name;
  const size_t lastPart = name.rfind('/');
  if (name.find('.', lastPart == std::string::npos ? 0 : lastPart + 1) == std::string::npos)
    name.append(".").append(defaultExtension);
  return name;
}

bool SameLettersIgnoringCase(const char* a, const char* b, size_t length) {
  for (size_t i = 0; i < length; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// File names are case-sensitive here, and a name typed without its extension
// means the file of the default extension whatever its letter case: "horse"
// with the default "JPG" finds horse.jpg. A path ending in the default
// extension that names no file becomes the file of the same name and
// extension in other letters (the first in byte order when there are
// several); any other path stays as it is.
std::string WithExtensionAsOnDisk(const std::string& path, const char* defaultExtension) {
  struct stat status;
  if (!defaultExtension || !*defaultExtension || stat(path.c_str(), &status) == 0) return path;
  const size_t extensionLength = std::strlen(defaultExtension);
  const size_t slash = path.rfind('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  if (path.size() < nameStart + extensionLength + 1) return path;
  const size_t dot = path.size() - extensionLength - 1;
  if (path[dot] != '.' ||
      !SameLettersIgnoringCase(path.c_str() + dot + 1, defaultExtension, extensionLength))
    return path;
  const std::string folder = nameStart == 0 ? "." : path.substr(0, nameStart);
  const std::string name = path.substr(nameStart);
  DIR* entries = opendir(folder.c_str());
  if (!entries) return path;
  std::string found;
  while (const dirent* entry = readdir(entries)) {
    const char* other = entry->d_name;
    // The same name up to the dot, the extension in other letters.
    if (std::strlen(other) != name.size() ||
        std::memcmp(other, name.data(), name.size() - extensionLength) != 0 ||
        !SameLettersIgnoringCase(other + name.size() - extensionLength, defaultExtension,
                                 extensionLength))
      continue;
    if (found.empty() || std::strcmp(other, found.c_str()) < 0) found = other;
  }
  closedir(entries);
  return found.empty() ? path : path.substr(0, nameStart) + found;
}

// Qt reads a filter's pattern from a last pair of brackets and, with
// HideNameFilterDetails, shows only what comes before it, so the caller's
// description is shown unchanged. "*.*" becomes "*": for Qt it would ask for
// a dot in the name.
QString QtNameFilter(const FileDialogFilter& filter) {
  const bool everyFile = std::strcmp(filter.pattern, "*.*") == 0;
  return QString::fromUtf8(filter.description) + QStringLiteral(" (") +
         (everyFile ? QStringLiteral("*") : QString::fromUtf8(filter.pattern)) + u')';
}

// Qt's dialog, which also takes a name typed without its extension for the
// file of the default extension in other letters (Qt adds the extension as
// given, and would find no such file).
class OpenFileDialog : public QFileDialog {
 public:
  explicit OpenFileDialog(const char* defaultExtension) : defaultExtension_(defaultExtension) {}

  // Once the dialog is Qt's own (its widgets made): Qt judges the Open button
  // on every change of the typed name, and turns it off for a name it does not
  // find; this runs after it.
  void WatchTypedName() {
    auto* name = findChild<QLineEdit*>("fileNameEdit");
    auto* buttons = findChild<QDialogButtonBox*>("buttonBox");
    if (!name || !buttons) return;
    connect(name, &QLineEdit::textChanged, this, [this, buttons](const QString& text) {
      QPushButton* open = buttons->button(QDialogButtonBox::Open);
      if (!open || open->isEnabled() || text.isEmpty()) return;
      const std::string typed = WithDefaultExtension(
          QFile::encodeName(directory().absoluteFilePath(text)).toStdString(), defaultExtension_);
      if (OnDisk(typed) != typed) open->setEnabled(true);
    });
  }

  void accept() override {
    const QStringList chosen = selectedFiles();
    if (chosen.size() == 1) {
      // Qt may hand back the name as typed, its extension not yet added.
      const std::string typed =
          WithDefaultExtension(QFile::encodeName(chosen.first()).toStdString(), defaultExtension_);
      const std::string found = OnDisk(typed);
      auto* name = findChild<QLineEdit*>("fileNameEdit");
      if (found != typed && name) name->setText(QFile::decodeName(found.c_str()));
    }
    QFileDialog::accept();
  }

 private:
  std::string OnDisk(const std::string& path) const {
    return WithExtensionAsOnDisk(path, defaultExtension_);
  }

  const char* defaultExtension_;
};

// The path the user chose in Qt's dialog, empty on cancel.
QByteArray AskWithQt(const FileDialogFilter* filters, int filterCount,
                     const char* defaultExtension) {
  QStringList nameFilters;
  for (int i = 0; i < filterCount; ++i) nameFilters << QtNameFilter(filters[i]);

  // No owner window and no title: the toolkit's "Open" stands.
  OpenFileDialog dialog(defaultExtension);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  // Qt's own dialog, not a desktop's native one: its matching ignores case
  // and it adds the default extension as promised.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.WatchTypedName();
  dialog.setNameFilters(nameFilters);
  if (defaultExtension) dialog.setDefaultSuffix(QString::fromUtf8(defaultExtension));
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList chosen = dialog.selectedFiles();
  return chosen.isEmpty() ? QByteArray() : QFile::encodeName(chosen.first());
}

}  // namespace

void StartFileDialogs() {
  if (dialogForm != DialogForm::kNotStarted) return;
  if (WindowOffScreen() || !QtCanStart()) {
    dialogForm = DialogForm::kConsole;
    return;
  }
  // QApplication sets every locale category from the environment. The
  // program gets its own back: in a German locale "1.5" would read as 1, and
  // under the UTF-8 character type that Qt picks, the window's title gets an
  // X property type that tools such as xdotool cannot match. Qt's own text
  // is UTF-8 either way.
  const std::string programLocale = std::setlocale(LC_ALL, nullptr);
  // QApplication keeps references to both for its whole life.
  static int argc = 1;
  static char* argv[] = {program_invocation_name, nullptr};
  application = new QApplication(argc, argv);
  std::setlocale(LC_ALL, programLocale.c_str());
  dialogForm = DialogForm::kQt;
}

bool ChooseFileWithDialog(char (&buffer)[kFileNameBufferSize], const FileDialogFilter* filters,
                          int filterCount, const char* defaultExtension) {
  buffer[0] = '\0';
  StartFileDialogs();
  if (dialogForm == DialogForm::kConsole)
    return ChooseFileOnConsole(buffer, filters, filterCount, defaultExtension, stdin, stderr);

  const QByteArray path = AskWithQt(filters, filterCount, defaultExtension);
  if (path.isEmpty()) return false;
  if (path.size() >= kFileNameBufferSize) {
    std::fprintf(stderr, "The path of the chosen file is longer than %d characters: %s\n",
                 kFileNameBufferSize - 1, path.constData());
    return false;
  }
  std::memcpy(buffer, path.constData(), path.size() + 1);
  return true;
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

  char* line = nullptr;
  size_t capacity = 0;
  bool chosen = false;
  for (;;) {
    std::fputs("File name: ", prompt);
    std::fflush(prompt);
    ssize_t length = getline(&line, &capacity, input);
    if (length <= 0) {
      std::fputc('\n', prompt);  // end the prompt's line
      break;
    }
    if (line[length - 1] == '\n') line[--length] = '\0';
    if (length == 0) break;

    const std::string name = WithExtensionAsOnDisk(
        WithDefaultExtension(std::string(line, length), defaultExtension), defaultExtension);
    struct stat status;
    if (name.size() >= kFileNameBufferSize) {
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
