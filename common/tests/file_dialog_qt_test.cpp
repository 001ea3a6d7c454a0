// Qt's dialog as the user meets it, on Qt's off-screen platform: the test
// plays the user from inside the dialog's own event loop, typing into its
// name box and reading what it lists.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "common/file_dialog.h"
#include "common/tests/test_folder.h"

namespace {

const FileDialogFilter kJpegFilters[] = {{"JPG files (*.JPG)", "*.jpg"},
                                         {"All files (*.*)", "*.*"}};

// Starts the dialogs as a viewer does, in a language whose settings Qt takes
// from the environment, with Qt's settings (the dialog's last folder) kept
// out of the user's home.
class QtDialogs : public testing::Environment {
 public:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "file-dialog-settings-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    settings_ = pattern;
    setenv("XDG_CONFIG_HOME", settings_.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    unsetenv("GRAPHWINDOW_PLATFORM");
    StartFileDialogs();
  }
  void TearDown() override { std::filesystem::remove_all(settings_); }

 private:
  std::string settings_;
};

const auto* const qtDialogs = testing::AddGlobalTestEnvironment(new QtDialogs);

void WaitUntil(const std::function<bool()>& done, int milliseconds = 5000) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < milliseconds) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    QTest::qSleep(5);
  }
}

struct Answer {
  bool chosen;
  std::string name;
};

QLineEdit& NameBox(QFileDialog& dialog) {
  return *dialog.findChild<QLineEdit*>("fileNameEdit");
}

// Shows the dialog and lets `user` act on it. A dialog still open when the
// user is done is cancelled, and a message box that the test does not close
// at once is a failure and is closed, so that a failing test does not hang.
Answer Ask(const std::function<void(QFileDialog&)>& user) {
  QTimer watchdog;
  QObject::connect(&watchdog, &QTimer::timeout, [] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      ADD_FAILURE() << "the dialog says: " << box->text().toStdString();
      box->close();
    }
  });
  watchdog.start(1000);
  QTimer::singleShot(0, [&user] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) {
      ADD_FAILURE() << "no file dialog is shown";
      if (QApplication::activeModalWidget()) QApplication::activeModalWidget()->close();
      return;
    }
    // As on a desktop: the dialog is the active window, its name box has the
    // focus (without it, the dialog writes the selected file's name there).
    dialog->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
    EXPECT_TRUE(NameBox(*dialog).hasFocus());
    user(*dialog);
    if (dialog->isVisible()) dialog->reject();
  });
  char buffer[kFileNameBufferSize];
  std::memset(buffer, 'x', sizeof buffer - 1);
  buffer[sizeof buffer - 1] = '\0';
  const bool chosen = ChooseFileWithDialog(buffer, kJpegFilters, 2, "JPG");
  return {chosen, buffer};
}

void TypeAndPressReturn(QFileDialog& dialog, const std::string& text) {
  QTest::keyClicks(&NameBox(dialog), QString::fromStdString(text));
  QTest::keyClick(&NameBox(dialog), Qt::Key_Return);
}

// The names the dialog lists in `folder` once there are `expected` of them
// (or after five seconds), and a moment later, so that extra ones show.
std::set<std::string> Listed(QFileDialog& dialog, const std::string& folder, int expected) {
  auto* model = dialog.findChild<QFileSystemModel*>();
  const QModelIndex parent = model->index(QString::fromStdString(folder));
  WaitUntil([&] { return model->rowCount(parent) == expected; });
  WaitUntil([] { return false; }, 100);
  std::set<std::string> names;
  for (int row = 0; row < model->rowCount(parent); ++row)
    names.insert(model->fileName(model->index(row, 0, parent)).toStdString());
  return names;
}

class QtFileDialog : public FolderTest {
 protected:
  void SetUp() override {
    FolderTest::SetUp();
    for (const char* name : {"A.JPG", "c.jpg", "b.txt", "README"}) MakeFile(name);
  }
};

TEST_F(QtFileDialog, OffersTheFilterPairsAndMatchesWithoutRegardToCase) {
  const Answer answer = Ask([this](QFileDialog& dialog) {
    auto* types = dialog.findChild<QComboBox*>("fileTypeCombo");
    ASSERT_EQ(types->count(), 2);
    // The descriptions read as given, the first one selected.
    EXPECT_EQ(types->itemText(0).toStdString(), "JPG files (*.JPG)");
    EXPECT_EQ(types->itemText(1).toStdString(), "All files (*.*)");
    EXPECT_EQ(types->currentIndex(), 0);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Open");

    dialog.setDirectory(QString::fromStdString(folder_));
    EXPECT_EQ(Listed(dialog, folder_, 2), (std::set<std::string>{"A.JPG", "c.jpg"}));
    // "*.*" offers names without a dot too.
    dialog.selectNameFilter(dialog.nameFilters()[1]);
    EXPECT_EQ(Listed(dialog, folder_, 4),
              (std::set<std::string>{"A.JPG", "b.txt", "c.jpg", "README"}));
  });
  EXPECT_FALSE(answer.chosen);
}

TEST_F(QtFileDialog, HandsBackTheTypedFileWithTheDefaultExtension) {
  struct Case {
    const char* what;
    std::string typed;
    std::string name;
  };
  const Case cases[] = {
      {"a name in the folder shown", "A.JPG", folder_ + "/A.JPG"},
      {"a name without extension", "A", folder_ + "/A.JPG"},
      {"an extension outside the filter", "b.txt", folder_ + "/b.txt"},
      {"a whole path", folder_ + "/A", folder_ + "/A.JPG"},
      {"the default extension in lower case", "c", folder_ + "/c.jpg"},
      {"a whole path, lower case", folder_ + "/c", folder_ + "/c.jpg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Answer answer = Ask([&](QFileDialog& dialog) {
      dialog.setDirectory(QString::fromStdString(folder_));
      TypeAndPressReturn(dialog, c.typed);
    });
    EXPECT_TRUE(answer.chosen);
    EXPECT_EQ(answer.name, c.name);
  }
}

TEST_F(QtFileDialog, OpenIsOfferedForTheDefaultExtensionInAnyCase) {
  struct Case {
    const char* typed;
    bool offered;
  };
  const Case cases[] = {{"c", true}, {"A", true}, {"C", false}, {"missing", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const Answer answer = Ask([&](QFileDialog& dialog) {
      dialog.setDirectory(QString::fromStdString(folder_));
      QTest::keyClicks(&NameBox(dialog), c.typed);
      auto* open = dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Open);
      EXPECT_EQ(open->isEnabled(), c.offered);
      if (c.offered) QTest::mouseClick(open, Qt::LeftButton);
    });
    EXPECT_EQ(answer.chosen, c.offered);
  }
}

TEST_F(QtFileDialog, EscapeCancelsWithAnEmptyName) {
  const Answer answer = Ask([](QFileDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); });
  EXPECT_FALSE(answer.chosen);
  EXPECT_EQ(answer.name, "");
}

TEST_F(QtFileDialog, AMissingFileIsRefusedAndTheDialogStays) {
  std::string warning;
  bool stayed = false;
  const Answer answer = Ask([&](QFileDialog& dialog) {
    dialog.setDirectory(QString::fromStdString(folder_));
    QTimer::singleShot(0, [&warning] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        warning = box->text().toStdString();
        box->close();
      }
    });
    // "missing" is looked for as "missing.JPG".
    TypeAndPressReturn(dialog, "missing");
    stayed = dialog.isVisible();
    QTest::keyClick(&dialog, Qt::Key_Escape);
  });
  EXPECT_NE(warning.find("missing.JPG"), std::string::npos) << warning;
  EXPECT_TRUE(stayed);
  EXPECT_FALSE(answer.chosen);
  EXPECT_EQ(answer.name, "");
}

// A path that does not fit the buffer is not cut to one that names another
// file: it counts as no choice.
TEST_F(QtFileDialog, APathLongerThan259CharactersIsNoChoice) {
  const std::string longest = MakeFile(PathOfLength(259, ".JPG").substr(folder_.size() + 1));
  const std::string tooLong = MakeFile(PathOfLength(260, ".JPG").substr(folder_.size() + 1));
  const Answer fits = Ask([&](QFileDialog& dialog) { TypeAndPressReturn(dialog, longest); });
  EXPECT_TRUE(fits.chosen);
  EXPECT_EQ(fits.name, longest);
  const Answer cut = Ask([&](QFileDialog& dialog) { TypeAndPressReturn(dialog, tooLong); });
  EXPECT_FALSE(cut.chosen);
  EXPECT_EQ(cut.name, "");
}

// Qt sets the locale from the environment (here C.UTF-8); the program keeps
// the C locale, so numbers read and print the C way and nothing else changes.
TEST(QtLocale, TheProgramKeepsTheCLocale) {
  EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  char printed[16];
  std::snprintf(printed, sizeof printed, "%.1f", 1.5);
  EXPECT_STREQ(printed, "1.5");
}

}  // namespace
