// The browser's one window: a folder tree, the file list of the chosen
// folder, and the picture box that shows the chosen file. Every control sits
// at a fixed place; resizing the window moves nothing.
#pragma once

#include <QPushButton>
#include <QString>
#include <QWidget>
#include <functional>

#include "picture-browser/file_list_box.h"
#include "picture-browser/folder_tree.h"
#include "picture-browser/picture_box.h"

class TForm1 : public QWidget {
 public:
  TForm1();

  // Ends the program with status 0: the application's event loop quits,
  // which closes the window, and main returns what the loop returns.
  void Button1Click();
  // Shows the files of the folder selected in the tree.
  void ShellTreeView1Change();
  // Reads the selected file with the reader its extension names; on any
  // failure shows "Format neacceptat !" and keeps the picture it had.
  void FileListBox1Change();

  QPushButton* Button1;
  FolderTree* ShellTreeView1;
  FileListBox* FileListBox1;
  PictureBox* Image1;

  // Shows a message to the user; a modal warning box unless replaced (the
  // tests replace it to read the message without a box that waits).
  std::function<void(const QString&)> showMessage;
};
