#include "picture-browser/file_list_box.h"

#include <QDir>

namespace {
constexpr int kItemHeight = 13;
}

FileListBox::FileListBox(QWidget* parent) : QListWidget(parent) {
  setUniformItemSizes(true);
  connect(this, &QListWidget::itemSelectionChanged, this, &FileListBox::noteSelection);
}

void FileListBox::setDirectory(const QString& directory) {
  if (directory == directory_) return;
  directory_ = directory;
  reload();
}

void FileListBox::reload() {
  {
    // The selection is judged once, after the new entries are in.
    const QSignalBlocker quiet(this);
    clear();
    // QDir::Files without QDir::System leaves out sockets, pipes, devices
    // and broken links; without QDir::Hidden, names that start with a dot.
    const QStringList names = QDir(directory_).entryList(QDir::Files, QDir::Name);
    for (const QString& name : names) {
      auto* item = new QListWidgetItem(name, this);
      item->setSizeHint(QSize(0, kItemHeight));
    }
    setCurrentRow(-1);
    clearSelection();
  }
  noteSelection();
}

void FileListBox::noteSelection() {
  const QList<QListWidgetItem*> selected = selectedItems();
  QString name;
  if (!selected.isEmpty()) {
    // The root folder already ends in the separator.
    name = directory_.endsWith('/') ? directory_ + selected.first()->text()
                                    : directory_ + '/' + selected.first()->text();
  }
  if (name == fileName_) return;
  fileName_ = name;
  emit fileNameChanged();
}
