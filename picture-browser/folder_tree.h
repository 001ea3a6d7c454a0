// A tree of the file system's folders, from the root "/" down, filled one
// level at a time as the user opens a folder. Folders are listed in the
// order the file system gives them; hidden ones (names that start with a
// dot) are left out. Each item keeps its folder's full path.
#pragma once

#include <QString>
#include <QTreeWidget>

class FolderTree : public QTreeWidget {
 public:
  explicit FolderTree(QWidget* parent = nullptr);

  // The full path of the selected folder, or empty with none selected.
  QString selectedPath() const;

  // The item of a folder, with the folders above it opened; nullptr when
  // some folder on the way is not in the tree.
  QTreeWidgetItem* itemOfPath(const QString& path);

 private:
  void fill(QTreeWidgetItem* item);
};
