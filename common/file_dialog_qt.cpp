// The desktop's open-file dialog: Qt's own, in a module of its own (see
// file_dialog_module.h).
#include <errno.h>  // program_invocation_name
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
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/file_dialog_module.h"
#include "common/file_names.h"

namespace {

// Lives for the rest of the run. It is never deleted: at exit Qt's own
// globals may already be gone.
QApplication* application = nullptr;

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

extern "C" [[gnu::visibility("default")]] bool StartQtFileDialogs() {
  if (!QtCanStart()) return false;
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
  return true;
}

extern "C" [[gnu::visibility("default")]] bool AskWithQtFileDialog(
    char (&buffer)[kFileNameBufferSize], const FileDialogFilter* filters, int filterCount,
    const char* defaultExtension) {
  buffer[0] = '\0';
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
