#include "picture-browser/file_list_box.h"

#include <QDir>
#include <algorithm>

namespace {

constexpr int kItemHeight = 13;

// Capitals sort with their small letters; names that differ in nothing but
// that keep one order, capitals first, so the list is the same every time.
bool SortsBefore(const QString& a, const QString& b) {
  const int ignoringCase = a.compare(b, Qt::CaseInsensitive);
  return ignoringCase != 0 ? ignoringCase < 0 : a < b;
}

}  // namespace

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
    QStringList names = QDir(directory_).entryList(QDir::Files, QDir::Unsorted);
    std::sort(names.begin(), names.end(), SortsBefore);
    for (const QString& name : names) {
      auto* item = new QListWidgetItem(name, this);
      item->setSizeHint(QSize(0, kItemHeight));
    }
    setCurrentRow(-1);
    clearSelection();
  }
  noteSelection();
}

QItemSelectionModel::SelectionFlags FileListBox::selectionCommand(const QModelIndex& index,
                                                                  const QEvent* event) const {
  // A list of single selection deselects the selected entry on Ctrl+click;
  // an entry is only ever replaced by another.
  const QItemSelectionModel::SelectionFlags command = QListWidget::selectionCommand(index, event);
  return command.testFlag(QItemSelectionModel::Deselect) ? QItemSelectionModel::NoUpdate : command;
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
