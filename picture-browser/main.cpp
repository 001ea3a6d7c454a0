// picture-browser: a folder tree, the file list of the chosen folder and a
// picture box for ten picture formats, in one window.
#include <QApplication>
#include <QImageReader>
#include <cstdio>
#include <string>
#include <vector>

#include "picture-browser/form1.h"
#include "picture-browser/reader_formats.h"

namespace {

// Names, once each, the readers this Qt does not have, with the package
// that brings them.
void ReportMissingReaders() {
  std::vector<std::string> present;
  for (const QByteArray& format : QImageReader::supportedImageFormats())
    present.push_back(format.toStdString());
  for (const std::string& note : MissingReaderNotes(present))
    std::fprintf(stderr, "%s\n", note.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  ReportMissingReaders();
  TForm1 form;
  form.show();
  return application.exec();
}
