/*
 * Builds the main window of a picture browser and links its parts in a chain: a folder chosen in
 * the tree goes to the file list, and a new file name from the list loads a picture into the image
 * box. A file that gives no picture brings up a message and leaves the image box as it was.
 */
#include "picture-browser/form1.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QStandardPaths>

#include "picture-browser/picture_reader.h"

namespace {

const char kCaption[] = "VIZUALIZATOR POZE";
const char kRefused[] = "Format neacceptat !";

}  // namespace

TForm1::TForm1() {
  setObjectName("Form1");
  setWindowTitle(kCaption);
  move(100, 55);
  resize(897, 566);

  // Passing this as parent makes the window own the widget, so Qt deletes it with the window; the
  // same holds for the widgets below.
  Button1 = new QPushButton("Iesire", this);
  Button1->setObjectName("Button1");
  Button1->setGeometry(24, 528, 92, 24);

  ShellTreeView1 = new FolderTree(this);
  ShellTreeView1->setObjectName("ShellTreeView1");
  ShellTreeView1->setGeometry(0, 8, 136, 217);

  FileListBox1 = new FileListBox(this);
  FileListBox1->setObjectName("FileListBox1");
  FileListBox1->setGeometry(0, 232, 136, 288);

  Image1 = new PictureBox(this);
  Image1->setObjectName("Image1");
  Image1->setGeometry(144, 8, 744, 552);

  setTabOrder(Button1, ShellTreeView1);
  setTabOrder(ShellTreeView1, FileListBox1);

  // Set before the signals are connected, because FileListBox1Change calls it.
  showMessage = [this](const QString& text) { QMessageBox::warning(this, kCaption, text); };

  connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
  connect(ShellTreeView1, &QTreeWidget::itemSelectionChanged, this, &TForm1::ShellTreeView1Change);
  connect(FileListBox1, &FileListBox::fileNameChanged, this, &TForm1::FileListBox1Change);

  // Fills the list independently of the tree's selection. No entry is selected yet, so the file
  // name stays empty and no picture is loaded.
  FileListBox1->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
}

void TForm1::Button1Click() {
  QCoreApplication::quit();
}

void TForm1::ShellTreeView1Change() {
  FileListBox1->setDirectory(ShellTreeView1->selectedPath());
}

// Also runs when a new folder clears a selected entry, and the file name is then empty.
void TForm1::FileListBox1Change() {
  try {
    const QImage picture = ReadPictureFile(FileListBox1->fileName());
    if (picture.isNull()) {
      showMessage(kRefused);
      return;
    }
    Image1->setPicture(picture);
  } catch (...) {
    showMessage(kRefused);
  }
}
