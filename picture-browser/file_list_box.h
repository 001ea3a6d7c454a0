// A list of the plain files of one folder: no folders, no hidden files (on
// Linux, names that start with a dot), sorted by name without regard to
// case. It reports fileNameChanged whenever its selected file name changes,
// both when the user picks another entry and when a new folder empties the
// selection. Once an entry is selected the user cannot leave the list with
// none: only a new folder does.
#pragma once

#include <QListWidget>
#include <QString>

class FileListBox : public QListWidget {
  Q_OBJECT

 public:
  explicit FileListBox(QWidget* parent = nullptr);

  // A different folder reloads the list at once with no entry selected; the
  // same folder again leaves everything as it is. A folder that does not
  // exist gives an empty list.
  void setDirectory(const QString& directory);
  const QString& directory() const { return directory_; }

  // The folder joined with the selected entry, or empty with none selected.
  const QString& fileName() const { return fileName_; }

 signals:
  void fileNameChanged();

 protected:
  // Ctrl+click (or Ctrl+Space) on the selected entry, which would leave
  // the list with no entry selected, keeps it selected.
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                       const QEvent* event) const override;

 private:
  void reload();
  void noteSelection();

  QString directory_;
  QString fileName_;
};
