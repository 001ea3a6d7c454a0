// picture-browser: a folder tree, the file list of the chosen folder and a
// picture box for sixteen picture formats, in one window.
#include <QApplication>
#include <cstdio>
#include <string>
#include <vector>

#include "picture-browser/form1.h"
#include "picture-browser/picture_reader.h"
#include "picture-browser/reader_formats.h"

namespace {

// Names, once each, the readers that this Qt or libheif does not have,
// with the package that brings them.
void ReportMissingReaders() {
  const std::vector<std::string> present = PresentReaderFormats();
  for (const auto* readers : {&PictureReaders(), &AddedPictureReaders()})
    for (const std::string& note : MissingReaderNotes(present, *readers))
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
