// The browser's form on Qt's off-screen platform, driven as a user would:
// folders chosen in the tree, files chosen in the list, and the picture box
// checked pixel by pixel. Messages go to the test instead of a box.
#include "picture-browser/form1.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "picture-browser/picture_fit.h"
#include "picture-browser/tests/picture_files.h"

namespace {

// Qt on its off-screen platform, with a home of its own (and so a desktop
// folder that does not exist unless a test makes it).
class QtApplication : public testing::Environment {
 public:
  // The environment variables are set before the QApplication is constructed, because Qt picks its
  // platform plugin from QT_QPA_PLATFORM during construction.
  void SetUp() override {
    home_ = MakeTemporaryFolder("picture-browser-home-XXXXXX");
    setenv("HOME", home_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home_ + "/config").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // QApplication keeps references to argc and argv for as long as it lives, so all three are
    // static. The name is a writable array because argv takes char*, not const char*.
    static int argc = 1;
    static char name[] = "form1_test";
    static char* argv[] = {name, nullptr};
    application_ = new QApplication(argc, argv);
  }
  // Runs after the last test. The application goes first, so nothing of Qt is still running when
  // its home folder is removed.
  void TearDown() override {
    delete application_;
    std::filesystem::remove_all(home_);
  }
  // The pattern must end in XXXXXX: mkdtemp overwrites those letters in place, hence the
  // modifiable string. A failure is recorded with ADD_FAILURE because the ASSERT macros cannot be
  // used in a function that returns a value; the path is returned either way.
  static std::string MakeTemporaryFolder(const char* pattern) {
    std::string path = (std::filesystem::temp_directory_path() / pattern).string();
    if (!mkdtemp(path.data())) ADD_FAILURE() << "no temporary folder";
    return path;
  }

 private:
  std::string home_;
  QApplication* application_ = nullptr;
};

// The variable exists for its initialiser, which registers the environment before main runs the
// tests. GoogleTest takes ownership of the object and deletes it. The QApplication is not built
// here but later, in SetUp.
const auto* const qtApplication = testing::AddGlobalTestEnvironment(new QtApplication);

// Compared as a whole string, so the space before the exclamation mark counts.
const QString kRefused = "Format neacceptat !";

// GoogleTest builds a new fixture for each test, so every test starts with an empty folder of its
// own and no messages.
class Form1Test : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = QString::fromStdString(QtApplication::MakeTemporaryFolder("picture-browser-XXXXXX"));
  }
  // A form made in a test body is a local there and is destroyed before this runs, so the folder
  // is not removed under a living form.
  void TearDown() override { std::filesystem::remove_all(folder_.toStdString()); }

  // A form shown on the off-screen platform whose messages the test keeps.
  std::unique_ptr<TForm1> MakeForm() {
    auto form = std::make_unique<TForm1>();
    // Replaced before the form is shown, so no refusal opens a box that would wait for a user. The
    // lambda holds the fixture's address, so the form must not outlive the test.
    form->showMessage = [this](const QString& text) { messages_.push_back(text); };
    form->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    return form;
  }

  // Also the form in which tests expect fileName() and directory() to answer: the folder, one
  // slash, the name.
  QString Path(const QString& relative) const { return folder_ + "/" + relative; }

  // mkpath makes missing parents too and accepts a folder that is already there.
  void MakeFolder(const QString& relative) { QDir().mkpath(Path(relative)); }

  // Opening truncates, so an existing picture of that name is replaced; two tests depend on this.
  // The text is written up to its first zero byte, so it cannot hold one. The temporary stream is
  // closed at the end of the statement, before a form can read the file.
  void MakeTextFile(const QString& relative, const char* text = "not a picture\n") {
    std::ofstream(Path(relative).toStdString()) << text;
  }

  // Selects an entry of the list as a click on it does.
  static void Choose(TForm1& form, const QString& name) {
    // Exactly one match is required, so a file missing from the list fails here instead of passing
    // a null item on. The ASSERT leaves this helper but not the test that called it.
    const QList<QListWidgetItem*> found = form.FileListBox1->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << name.toStdString();
    form.FileListBox1->setCurrentItem(found.first());
  }

  static void ChooseFolder(TForm1& form, const QString& path) {
    QTreeWidgetItem* item = form.ShellTreeView1->itemOfPath(path);
    ASSERT_NE(item, nullptr) << path.toStdString();
    form.ShellTreeView1->setCurrentItem(item);
  }

  // Absolute and without a slash at its end, which Path adds.
  QString folder_;
  // Shows "shown.png" (800x600 red), then chooses `name`: the file must be
  // refused with the message and the red picture kept.
  void ExpectRefusedAfterShown(TForm1& form, const char* name);

  // In order of arrival. Tests compare the whole vector, so a message given twice fails just as a
  // missing one does.
  std::vector<QString> messages_;
};

// What the picture box shows.
QImage Shown(TForm1& form) {
  // Renders the box alone, so pixel 0,0 is the box's own corner and FitPicture's coordinates apply
  // without an offset.
  return form.Image1->grab().toImage();
}

// Each channel may differ by up to and including the tolerance: with 6, a red of 120 matches 114
// to 126. Alpha is not compared, and 0 asks for the exact colour.
bool Near(QColor a, QColor b, int tolerance) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

// The colour fills the rectangle the formula gives a picture of that size,
// and the box around it shows something else.
void ExpectPictureAt(const QImage& shown, int width, int height, QColor colour, int tolerance = 0) {
  const DrawnRect r = FitPicture(width, height);
  // The last column and row inside the rectangle: a left of 4 and a width of 736 give a right of
  // 739, not 740.
  const int right = r.left + r.width - 1, bottom = r.top + r.height - 1;
  // Corners catch a rectangle that is one pixel too small or shifted; the centre catches a picture
  // that is not filled.
  const QPoint inside[] = {{r.left, r.top},
                           {right, r.top},
                           {r.left, bottom},
                           {right, bottom},
                           {r.left + r.width / 2, r.top + r.height / 2}};
  for (const QPoint& p : inside)
    EXPECT_TRUE(Near(shown.pixelColor(p), colour, tolerance))
        << "at " << p.x() << "," << p.y() << ": " << shown.pixelColor(p).name().toStdString()
        << " for " << width << "x" << height;
  // One pixel beyond each side. The colour under test must therefore differ from the box's
  // background by more than the tolerance, or these checks fail for a picture drawn correctly.
  const QPoint outside[] = {
      {r.left - 1, r.top}, {right + 1, bottom}, {r.left, r.top - 1}, {right, bottom + 1}};
  for (const QPoint& p : outside) {
    // A picture that fills the box in one direction has no pixel beyond it there: 800x600 is drawn
    // 552 high in a box of 552, so the points above and below are skipped.
    if (!shown.rect().contains(p)) continue;
    EXPECT_FALSE(Near(shown.pixelColor(p), colour, tolerance))
        << "at " << p.x() << "," << p.y() << " for " << width << "x" << height;
  }
}

// One file to write and what the form must then show. The sizes are the picture's own, from which
// ExpectPictureAt works out the drawn rectangle.
struct PictureCase {
  const char* name;
  const char* format;  // what Qt writes it as
  int width, height;
  QColor colour;
  int tolerance;    // JPEG is not exact
  // A default QSize is invalid (-1 by -1), which is how the tests tell that a case left it out.
  QSize held = {};  // the size the box holds, when not the picture's own
};

// Choosing "shown.png" first makes the next choice a real change of selection and restores the red
// picture, so the helper can be called for one file after another on the same form. Messages are
// cleared between the two choices, so the one expected comes from the refused file.
void Form1Test::ExpectRefusedAfterShown(TForm1& form, const char* name) {
  SCOPED_TRACE(name);
  Choose(form, "shown.png");
  messages_.clear();
  Choose(form, name);
  EXPECT_EQ(messages_, std::vector<QString>{kRefused});
  ExpectPictureAt(Shown(form), 800, 600, Qt::red);
}

// The sizes cover pictures larger and smaller than the box, wide and tall ones, and "navy.JPEG"
// has its extension in capitals. All go through one form, each in a different colour, so a picture
// left over from the case before is noticed.
TEST_F(Form1Test, ShowsEachFormatWhereTheFormulaPutsIt) {
  const PictureCase cases[] = {
      {"red.bmp", "bmp", 800, 600, QColor(200, 30, 30), 0},
      {"green.xpm", "xpm", 100, 100, QColor(30, 200, 30), 0},
      // Its reader decodes it straight to the size it is drawn at.
      {"blue.png", "png", 1000, 500, QColor(30, 30, 200), 0, {744, 372}},
      {"black.pbm", "pbm", 100, 400, QColor(0, 0, 0), 0},
      {"grey.pgm", "pgm", 300, 100, QColor(64, 64, 64), 0},
      {"yellow.ppm", "ppm", 50, 60, QColor(220, 220, 20), 0},
      {"cyan.ico", "ico", 64, 32, QColor(20, 200, 200), 0},
      {"magenta.icns", "icns", 128, 128, QColor(200, 20, 200), 0},
      {"orange.cur", "cur", 32, 48, QColor(250, 140, 0), 0},
      {"purple.jpg", "jpeg", 640, 480, QColor(120, 40, 160), 6},
      {"navy.JPEG", "jpeg", 200, 50, QColor(20, 20, 120), 6},
      {"teal.jpe", "jpeg", 96, 64, QColor(0, 128, 128), 6},
      {"olive.jfif", "jpeg", 64, 96, QColor(128, 128, 0), 6},
      {"brown.tif", "tiff", 300, 200, QColor(140, 70, 20), 0},
      {"pink.tiff", "tiff", 20, 200, QColor(250, 150, 180), 0},
      {"lime.gif", "gif", 60, 40, QColor(150, 250, 50), 0},
  };
  // Written before setDirectory, because the list holds the files found when the folder was read.
  for (const PictureCase& c : cases)
    ASSERT_TRUE(WriteSolidPicture(Path(c.name), c.format, c.width, c.height, c.colour)) << c.name;
  auto form = MakeForm();
  form->FileListBox1->setDirectory(folder_);
  for (const PictureCase& c : cases) {
    SCOPED_TRACE(c.name);
    Choose(*form, c.name);
    EXPECT_EQ(form->FileListBox1->fileName(), Path(c.name));
    // Most cases expect the stored size, as 60x40 for "lime.gif". "blue.png" is scaled by the
    // smaller of 744/1000 and 552/500, so 1000x500 is held as 744x372.
    EXPECT_EQ(form->Image1->picture().size(), c.held.isValid() ? c.held : QSize(c.width, c.height));
    ExpectPictureAt(Shown(*form), c.width, c.height, c.colour, c.tolerance);
  }
  EXPECT_TRUE(messages_.empty());
}

TEST_F(Form1Test, ShowsTheAddedFormatsAndTurnedPhotosWhereTheFormulaPutsThem) {
  // The sizes held for the SVG cases follow from the box of 744x552: 40x30 grows by the smaller of
  // 18.6 and 18.4, to 736x552, and 300x100 by 2.48, to 744x248. The tolerance of 8 is for the HEIC
  // and AVIF files, whose colours do not come back exactly.
  const PictureCase cases[] = {
      {"red.webp", "webp", 800, 600, QColor(200, 30, 30), 0},
      {"green.tga", "tga", 100, 100, QColor(30, 200, 30), 0},
      // Rendered at the size it is drawn at.
      {"blue.svg", "svg", 40, 30, QColor(30, 30, 200), 0, {736, 552}},
      {"cyan.svgz", "svgz", 300, 100, QColor(20, 200, 200), 0, {744, 248}},
      {"yellow.heic", "heic", 200, 100, QColor(220, 220, 20), 8},
      {"magenta.heif", "heic", 64, 96, QColor(200, 20, 200), 8},
      {"orange.avif", "avif", 96, 64, QColor(250, 140, 0), 8},
      {"purple.jxl", "jxl", 640, 480, QColor(120, 40, 160), 0},
  };
  for (const PictureCase& c : cases)
    ASSERT_TRUE(WriteSolidPicture(Path(c.name), c.format, c.width, c.height, c.colour)) << c.name;
  // A photo stored 1000x750 whose tag turns it a quarter: shown 414x552.
  QImage stored(1000, 750, QImage::Format_RGB32);
  // One colour throughout, so the test sees that the picture was turned from its size and place,
  // but not in which direction.
  stored.fill(QColor(40, 110, 190));
  ASSERT_TRUE(WriteOrientedPicture(Path("turned.jpg"), "jpeg", stored, 6));
  auto form = MakeForm();
  form->FileListBox1->setDirectory(folder_);
  for (const PictureCase& c : cases) {
    SCOPED_TRACE(c.name);
    Choose(*form, c.name);
    EXPECT_EQ(form->Image1->picture().size(), c.held.isValid() ? c.held : QSize(c.width, c.height));
    ExpectPictureAt(Shown(*form), c.width, c.height, c.colour, c.tolerance);
  }
  Choose(*form, "turned.jpg");
  EXPECT_EQ(form->Image1->picture().size(), QSize(414, 552));
  // The formula gets the turned size: 750x1000 is scaled by 552/1000, which gives the 414x552
  // checked above.
  ExpectPictureAt(Shown(*form), 750, 1000, QColor(40, 110, 190), 6);
  EXPECT_TRUE(messages_.empty());
}

TEST_F(Form1Test, RefusesDamagedFilesOfTheAddedFormatsAndKeepsThePicture) {
  ASSERT_TRUE(WriteSolidPicture(Path("shown.png"), "png", 800, 600, Qt::red));
  // Runs parallel to the formats below: entry i of one belongs to entry i of the other, and the
  // loop counts all 7.
  const char* names[] = {"cut.webp", "cut.tga",  "cut.svg", "cut.svgz",
                         "cut.heic", "cut.avif", "cut.jxl"};
  const char* formats[] = {"webp", "tga", "svg", "svgz", "heic", "avif", "jxl"};
  for (int i = 0; i < 7; ++i) {
    ASSERT_TRUE(WriteSolidPicture(Path(names[i]), formats[i], 100, 100, Qt::blue));
    QFile file(Path(names[i]));
    // ReadWrite keeps the content; opening with WriteOnly would empty the file before its size is
    // halved. The QFile closes at the end of each turn, before the form reads anything.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.resize(file.size() / 2));
  }
  auto form = MakeForm();
  form->FileListBox1->setDirectory(folder_);
  for (const char* name : names) ExpectRefusedAfterShown(*form, name);
}

TEST_F(Form1Test, RefusesAFileThatIsNotWhatItsNameSaysAndKeepsThePicture) {
  ASSERT_TRUE(WriteSolidPicture(Path("shown.png"), "png", 800, 600, Qt::red));
  // Three ways to be refused: content of another format or plain text behind a known extension,
  // which the reader must reject; an extension missing from the table ("txt"); and none at all,
  // either without a dot or with nothing after it.
  const struct {
    const char* name;
    const char* format;  // nullptr: a text file
  } refused[] = {
      {"png-inside.jpg", "png"}, {"jpeg-inside.bmp", "jpeg"}, {"bmp-inside.gif", "bmp"},
      {"text.png", nullptr},     {"text.tif", nullptr},       {"notes.txt", nullptr},
      {"README", nullptr},       {"trailing.", nullptr},
  };
  for (const auto& r : refused) {
    if (r.format)
      ASSERT_TRUE(WriteSolidPicture(Path(r.name), r.format, 100, 100, Qt::blue));
    else
      MakeTextFile(r.name);
  }
  auto form = MakeForm();
  form->FileListBox1->setDirectory(folder_);
  for (const auto& r : refused) ExpectRefusedAfterShown(*form, r.name);
}

TEST_F(Form1Test, RefusesAPictureItsReaderCouldNotFinish) {
  // Headers that promise far more than the files hold: the readers give up
  // after making room for the whole picture, and none of it may be shown.
  ASSERT_TRUE(WriteSolidPicture(Path("shown.png"), "png", 800, 600, Qt::red));
  // The first header promises 3433 x 4372 x 3 = 45,027,228 bytes and is followed by 3; the second
  // promises 307,200 and has 2; the third 80 x 480 = 38,400 and has 1.
  const char* cut[][2] = {{"cut.ppm", "P6\n3433 4372\n255\n\x80\x80\x80"},
                          {"cut.pgm", "P5\n640 480\n255\n\x80\x80"},
                          {"cut.pbm", "P4\n640 480\n\x80"}};
  for (const auto& [name, text] : cut) MakeTextFile(name, text);
  auto form = MakeForm();
  form->FileListBox1->setDirectory(folder_);
  for (const auto& [name, text] : cut) ExpectRefusedAfterShown(*form, name);
}

// Emptying the selection counts as choosing a file without a name: fileName() becomes empty and
// the refusal is given once, while the box keeps the picture from the folder just left.
TEST_F(Form1Test, AnotherFolderEmptiesTheSelectionWhichIsRefusedAndThePictureStays) {
  MakeFolder("first");
  MakeFolder("second");
  ASSERT_TRUE(WriteSolidPicture(Path("first/a.png"), "png", 1000, 500, Qt::green));
  ASSERT_TRUE(WriteSolidPicture(Path("second/b.png"), "png", 100, 100, Qt::blue));
  auto form = MakeForm();
  ChooseFolder(*form, Path("first"));
  EXPECT_EQ(form->FileListBox1->directory(), Path("first"));
  Choose(*form, "a.png");
  ASSERT_TRUE(messages_.empty());

  ChooseFolder(*form, Path("second"));
  EXPECT_EQ(form->FileListBox1->directory(), Path("second"));
  EXPECT_EQ(form->FileListBox1->count(), 1);
  EXPECT_EQ(form->FileListBox1->item(0)->text(), "b.png");
  EXPECT_TRUE(form->FileListBox1->selectedItems().isEmpty());
  EXPECT_EQ(form->FileListBox1->fileName(), "");
  EXPECT_EQ(messages_, std::vector<QString>{kRefused});
  ExpectPictureAt(Shown(*form), 1000, 500, Qt::green);
}

// The counterpart of the test above: nothing was selected, so changing folders leaves no selection
// to empty and no message follows.
TEST_F(Form1Test, ChoosingAFolderBeforeAnyFileSaysNothing) {
  MakeFolder("pictures");
  ASSERT_TRUE(WriteSolidPicture(Path("pictures/a.png"), "png", 10, 10, Qt::blue));
  auto form = MakeForm();
  ChooseFolder(*form, Path("pictures"));
  ChooseFolder(*form, folder_);
  EXPECT_EQ(form->FileListBox1->directory(), folder_);
  EXPECT_TRUE(messages_.empty());
  EXPECT_TRUE(form->Image1->picture().isNull());
}

TEST_F(Form1Test, ChoosingTheChosenEntryAgainReadsNothing) {
  ASSERT_TRUE(WriteSolidPicture(Path("a.png"), "png", 800, 600, Qt::red));
  auto form = MakeForm();
  form->FileListBox1->setDirectory(folder_);
  Choose(*form, "a.png");
  // Were the file read again, it would now be refused.
  MakeTextFile("a.png");
  // Item views take mouse events on their viewport, and visualItemRect answers in the viewport's
  // coordinates, so the click goes there and not to the list itself.
  const QRect entry = form->FileListBox1->visualItemRect(form->FileListBox1->item(0));
  QTest::mouseClick(form->FileListBox1->viewport(), Qt::LeftButton, {}, entry.center());
  // The same again through the selection call, so both a real click and a repeated setCurrentItem
  // are covered.
  Choose(*form, "a.png");
  EXPECT_TRUE(messages_.empty());
  ExpectPictureAt(Shown(*form), 800, 600, Qt::red);
}

// In Qt's single selection, Ctrl with a click on the selected entry normally deselects it. Here
// that would empty the file name and bring the refusal, so the list has to keep the entry.
TEST_F(Form1Test, CtrlOnTheChosenEntryKeepsItChosenAndReadsNothing) {
  ASSERT_TRUE(WriteSolidPicture(Path("a.png"), "png", 800, 600, Qt::red));
  ASSERT_TRUE(WriteSolidPicture(Path("b.png"), "png", 100, 100, Qt::blue));
  auto form = MakeForm();
  form->FileListBox1->setDirectory(folder_);
  QListWidget& list = *form->FileListBox1;
  // The list is sorted by name, so row 0 is "a.png" and row 1 "b.png".
  const QPoint first = list.visualItemRect(list.item(0)).center();
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, first);
  ASSERT_EQ(form->FileListBox1->fileName(), Path("a.png"));
  // Were the file read again, it would now be refused.
  MakeTextFile("a.png");
  const struct {
    const char* what;
    std::function<void()> act;
  } gestures[] = {
      {"Ctrl+click",
       [&] { QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier, first); }},
      {"Ctrl+Space", [&] { QTest::keyClick(&list, Qt::Key_Space, Qt::ControlModifier); }},
  };
  for (const auto& g : gestures) {
    g.act();
    // Compares item pointers: the very same entry must still be selected, and no other.
    EXPECT_EQ(list.selectedItems(), QList<QListWidgetItem*>{list.item(0)}) << g.what;
    EXPECT_EQ(form->FileListBox1->fileName(), Path("a.png")) << g.what;
  }
  EXPECT_TRUE(messages_.empty());
  ExpectPictureAt(Shown(*form), 800, 600, Qt::red);

  // Ctrl+click on another entry still chooses it.
  QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier,
                    list.visualItemRect(list.item(1)).center());
  EXPECT_EQ(form->FileListBox1->fileName(), Path("b.png"));
  EXPECT_TRUE(messages_.empty());
  ExpectPictureAt(Shown(*form), 100, 100, Qt::blue);
}

// 7500 x 5600 is 42,000,000 pixels, or 168,000,000 bytes at four bytes each. The height decides
// the scale, 552/5600 being smaller than 744/7500.
TEST_F(Form1Test, ShowsAPhotoOf42MegapixelsWhereTheFormulaPutsIt) {
  const QColor colour(40, 110, 190);
  ASSERT_TRUE(WriteSolidJpeg(Path("photo.jpg"), 7500, 5600, colour));
  auto form = MakeForm();
  form->FileListBox1->setDirectory(folder_);
  Choose(*form, "photo.jpg");
  EXPECT_TRUE(messages_.empty());
  ExpectPictureAt(Shown(*form), 7500, 5600, colour, 2);
}

TEST_F(Form1Test, TheSameFolderAgainKeepsTheListAndItsSelection) {
  ASSERT_TRUE(WriteSolidPicture(Path("a.png"), "png", 800, 600, Qt::red));
  auto form = MakeForm();
  form->FileListBox1->setDirectory(folder_);
  Choose(*form, "a.png");
  // Added after the list was read. A count of 1 below shows that the second setDirectory did not
  // read the folder again, which would also have lost the selection.
  MakeTextFile("new.txt");
  form->FileListBox1->setDirectory(folder_);
  EXPECT_EQ(form->FileListBox1->count(), 1);
  EXPECT_EQ(form->FileListBox1->fileName(), Path("a.png"));
  EXPECT_TRUE(messages_.empty());
}

// Of the 14 files made, 13 are expected: the hidden one is left out, as is the folder named like a
// picture, while files no reader takes are listed. The file system must tell "a2.jpg" from
// "A2.jpg", or the two become one file.
TEST_F(Form1Test, ListsThePlainVisibleFilesSortedByNameWithoutRegardToCase) {
  for (const char* name : {"b.png", "a.txt", "C.gif", ".hidden.png", "z", "B.png", "a10.jpg",
                           "a2.jpg", "A2.jpg", "2.gif", "10.gif", "a.b.c", "readme.md", "Readme"})
    MakeTextFile(name);
  MakeFolder("folder.png");
  MakeFolder(".hidden-folder");
  auto form = MakeForm();
  form->FileListBox1->setDirectory(folder_);
  QStringList listed;
  for (int row = 0; row < form->FileListBox1->count(); ++row)
    listed << form->FileListBox1->item(row)->text();
  // Character by character, capitals as small letters: dots before digits
  // before letters, numbers not read as numbers; names equal but for case
  // with capitals first.
  EXPECT_EQ(listed, (QStringList{"10.gif", "2.gif", "a.b.c", "a.txt", "a10.jpg", "A2.jpg", "a2.jpg",
                                 "B.png", "b.png", "C.gif", "Readme", "readme.md", "z"}));
  EXPECT_TRUE(form->FileListBox1->selectedItems().isEmpty());
}

TEST_F(Form1Test, AFolderThatDoesNotExistGivesAnEmptyList) {
  MakeTextFile("a.png");
  auto form = MakeForm();
  // Fills the list first, so that the zero below comes from the missing folder and not from a list
  // that was never filled.
  form->FileListBox1->setDirectory(folder_);
  form->FileListBox1->setDirectory(Path("missing"));
  EXPECT_EQ(form->FileListBox1->count(), 0);
  EXPECT_TRUE(messages_.empty());
}

TEST_F(Form1Test, StartsInTheDesktopFolder) {
  MakeFolder("desk");
  MakeTextFile("desk/on-the-desktop.png");
  const std::string config = qgetenv("XDG_CONFIG_HOME").toStdString();
  std::filesystem::create_directories(config);
  // Qt looks up the desktop folder in this file, so it must be complete before the form is built.
  std::ofstream(config + "/user-dirs.dirs")
      << "XDG_DESKTOP_DIR=\"" << Path("desk").toStdString() << "\"\n";
  auto form = MakeForm();
  // Removed before the checks, so that a failing ASSERT cannot leave it behind for tests that
  // count on there being no desktop folder.
  std::filesystem::remove(config + "/user-dirs.dirs");
  EXPECT_EQ(form->FileListBox1->directory(), Path("desk"));
  ASSERT_EQ(form->FileListBox1->count(), 1);
  EXPECT_EQ(form->FileListBox1->item(0)->text(), "on-the-desktop.png");
}

TEST_F(Form1Test, WithoutADesktopFolderTheListStartsEmpty) {
  auto form = MakeForm();
  EXPECT_EQ(form->FileListBox1->count(), 0);
  EXPECT_TRUE(messages_.empty());
}

// The names of the folders in a folder, in the order the file system reads
// them, without hidden ones.
QStringList FoldersAsRead(const QString& folder) {
  // Reads with readdir and does not sort. Leaving out names that start with a dot also drops "."
  // and "..".
  QStringList names;
  DIR* dir = opendir(folder.toLocal8Bit().constData());
  while (dirent* entry = readdir(dir)) {
    const QString name = QString::fromLocal8Bit(entry->d_name);
    if (!name.startsWith('.') && QFileInfo(folder + "/" + name).isDir()) names << name;
  }
  closedir(dir);
  return names;
}

TEST_F(Form1Test, TheTreeShowsFoldersFromTheRootInTheFileSystemsOrder) {
  for (const char* name : {"m", "b", "z", "a", "k", ".hidden"}) MakeFolder(name);
  MakeTextFile("file");
  auto form = MakeForm();
  ASSERT_EQ(form->ShellTreeView1->topLevelItemCount(), 1);
  EXPECT_EQ(form->ShellTreeView1->topLevelItem(0)->text(0), "/");
  QTreeWidgetItem* item = form->ShellTreeView1->itemOfPath(folder_);
  ASSERT_NE(item, nullptr);
  item->setExpanded(true);
  QStringList shown;
  for (int i = 0; i < item->childCount(); ++i) shown << item->child(i)->text(0);
  // The order depends on the file system and cannot be written down here, so it is compared with a
  // reading of its own.
  EXPECT_EQ(shown, FoldersAsRead(folder_));
  // Sorting a copy allows a check against fixed names, so an empty or incomplete result on both
  // sides above cannot pass. It also shows that the plain file and the hidden folder are absent.
  QStringList sorted = shown;
  sorted.sort();
  EXPECT_EQ(sorted, (QStringList{"a", "b", "k", "m", "z"}));
}

TEST_F(Form1Test, ControlsSitAtTheirPlacesAndStayThereWhenTheWindowIsResized) {
  auto form = MakeForm();
  // Image1's 744x552 is the box behind the drawn sizes expected in the other tests. Its right and
  // lower edges, 888 and 560, lie just inside the window of 897x566.
  const struct {
    QWidget* control;
    QRect place;
  } controls[] = {
      {form->Button1, {24, 528, 92, 24}},
      {form->ShellTreeView1, {0, 8, 136, 217}},
      {form->FileListBox1, {0, 232, 136, 288}},
      {form->Image1, {144, 8, 744, 552}},
  };
  EXPECT_EQ(form->windowTitle(), "VIZUALIZATOR POZE");
  EXPECT_EQ(form->size(), QSize(897, 566));
  EXPECT_EQ(form->Button1->text(), "Iesire");
  // Smaller than the layout: the button at y 528 is now outside the window, yet every control must
  // keep its geometry.
  form->resize(400, 300);
  for (const auto& c : controls)
    EXPECT_EQ(c.control->geometry(), c.place) << c.control->objectName().toStdString();
}

TEST_F(Form1Test, IesireQuitsTheEventLoopWithStatusZeroAndClosesTheWindow) {
  // A process that ends under the test instead fails it.
  static bool inEventLoop = false;
  // The handler is a plain function pointer, so the lambda can capture nothing and the flag is
  // static. Were the button to call exit(0), the run would look like a success; _Exit(1) ends the
  // process at once with a failing status.
  std::atexit([] {
    if (inEventLoop) std::_Exit(1);
  });
  auto form = MakeForm();
  // The timer fires once the event loop runs, so the click arrives inside exec() and has a loop to
  // quit.
  QTimer::singleShot(0, form.get(), [&form] { QTest::mouseClick(form->Button1, Qt::LeftButton); });
  inEventLoop = true;
  const int status = QApplication::exec();
  // Cleared as soon as the loop returns, so the normal end of the test program passes the exit
  // handler unharmed.
  inEventLoop = false;
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(form->isVisible());
}

}  // namespace
