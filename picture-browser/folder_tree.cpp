/*
 * Builds the tree on demand: the root item exists from the start, and expanding an item runs fill,
 * which adds one child for each folder inside. Every item carries its path and a filled mark as
 * data in column 0. itemOfPath goes down the same tree by folder name, filling and opening levels
 * as it goes.
 */
#include "picture-browser/folder_tree.h"

#include <QDir>
#include <QHeaderView>

namespace {

constexpr int kPathRole = Qt::UserRole;
constexpr int kFilledRole = Qt::UserRole + 1;

// The item has no parent yet; the tree or the item it is added to takes ownership.
QTreeWidgetItem* MakeFolderItem(const QString& name, const QString& path) {
  auto* item = new QTreeWidgetItem(QStringList{name});
  item->setData(0, kPathRole, path);
  // Whether a folder has folders inside is known only once it is read; until
  // then every folder offers to open.
  item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  return item;
}

}  // namespace

FolderTree::FolderTree(QWidget* parent) : QTreeWidget(parent) {
  setHeaderHidden(true);
  setSortingEnabled(false);
  addTopLevelItem(MakeFolderItem("/", "/"));
  connect(this, &QTreeWidget::itemExpanded, this, &FolderTree::fill);
}

void FolderTree::fill(QTreeWidgetItem* item) {
  if (item->data(0, kFilledRole).toBool()) return;
  // Marked even when the folder turns out empty, so opening it again neither reads it again nor
  // doubles its children.
  item->setData(0, kFilledRole, true);
  const QDir folder(item->data(0, kPathRole).toString());
  const QStringList names = folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
  for (const QString& name : names) item->addChild(MakeFolderItem(name, folder.filePath(name)));
  if (names.isEmpty()) item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
}

QString FolderTree::selectedPath() const {
  const QList<QTreeWidgetItem*> selected = selectedItems();
  return selected.isEmpty() ? QString() : selected.first()->data(0, kPathRole).toString();
}

QTreeWidgetItem* FolderTree::itemOfPath(const QString& path) {
  QTreeWidgetItem* item = topLevelItem(0);
  // "/usr//lib/" gives the parts "usr" and "lib"; "/" gives none, and the root item is returned.
  const QStringList parts = QDir::cleanPath(path).split('/', Qt::SkipEmptyParts);
  for (const QString& part : parts) {
    // Called directly because an item that is already open sends no itemExpanded.
    fill(item);
    item->setExpanded(true);
    QTreeWidgetItem* next = nullptr;
    for (int i = 0; i < item->childCount() && !next; ++i)
      if (item->child(i)->text(0) == part) next = item->child(i);
    if (!next) return nullptr;
    item = next;
  }
  return item;
}
