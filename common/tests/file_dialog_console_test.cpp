// The console form of the open-file dialog, fed through files as a user's
// typing would come through a pipe, and the choice between console and
// dialog made in processes of their own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/file_dialog.h"
#include "common/tests/test_folder.h"

namespace {

using namespace std::string_literals;

const FileDialogFilter kJpegFilters[] = {{"JPG files (*.JPG)", "*.jpg"},
                                         {"All files (*.*)", "*.*"}};

struct Answer {
  bool chosen;
  std::string name;
  std::string prompt;  // everything written to the prompt stream
};

std::string ReadAll(FILE* file) {
  std::rewind(file);
  std::string text;
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  return text;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The buffer starts full of junk so that a test sees whether it was emptied.
Answer AskOnConsole(const std::string& typed, const char* defaultExtension = "JPG") {
  FILE* input = std::tmpfile();
  FILE* prompt = std::tmpfile();
  std::fwrite(typed.data(), 1, typed.size(), input);
  std::rewind(input);
  char buffer[kFileNameBufferSize];
  std::memset(buffer, 'x', sizeof buffer - 1);
  buffer[sizeof buffer - 1] = '\0';
  const bool chosen = ChooseFileOnConsole(buffer, kJpegFilters, 2, defaultExtension, input, prompt);
  Answer answer{chosen, buffer, ReadAll(prompt)};
  std::fclose(input);
  std::fclose(prompt);
  return answer;
}

int CountOf(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Names typed relative to the folder, which the test makes current.
class ConsoleDialog : public FolderTest {
 protected:
  void SetUp() override {
    FolderTest::SetUp();
    ASSERT_NE(getcwd(oldFolder_, sizeof oldFolder_), nullptr);
    MakeFile("A.JPG");
    MakeFile("b.txt");
    MakeFile("sub.d/C.JPG");
    MakeFile("noext");
    for (const char* name : {"horse.jpg", "two.jpg", "two.Jpg", "sub.d/d.jpg", "pony.jpeg"})
      MakeFile(name);
    ASSERT_EQ(chdir(folder_.c_str()), 0);
  }
  void TearDown() override {
    ASSERT_EQ(chdir(oldFolder_), 0);
    FolderTest::TearDown();
  }

  char oldFolder_[4096];
};

TEST_F(ConsoleDialog, AnswersAsTheDialogWould) {
  struct Case {
    const char* what;
    std::string typed;
    bool chosen;
    const char* name;
  };
  const Case cases[] = {
      {"end of input cancels", "", false, ""},
      {"an empty line cancels", "\nA.JPG\n", false, ""},
      {"an existing file", "A.JPG\n", true, "A.JPG"},
      {"a last line without its newline", "A.JPG", true, "A.JPG"},
      {"a name without extension gets the default one", "A\n", true, "A.JPG"},
      {"a dot in a folder name is no extension", "sub.d/C\n", true, "sub.d/C.JPG"},
      {"any extension is kept, whatever the filter", "b.txt\n", true, "b.txt"},
      {"the extension is added before the file is looked for", "noext\n", false, ""},
      {"a missing name is asked again", "missing\nA\n", true, "A.JPG"},
      {"a missing name, then end of input", "missing\n", false, ""},
      {"a folder is asked again", "sub.d\nb.txt\n", true, "b.txt"},
      {"a name with a NUL byte is no file", "A.JPG\0x\nb.txt\n"s, true, "b.txt"},
      // File names are case-sensitive; the default extension is found in
      // any case.
      {"the default extension in lower case", "horse\n", true, "horse.jpg"},
      {"the default extension typed in the other case", "horse.JPG\n", true, "horse.jpg"},
      {"in lower case in a folder", "sub.d/d\n", true, "sub.d/d.jpg"},
      {"two in other cases: the first in byte order", "two\n", true, "two.Jpg"},
      {"the default extension as given first", "A\n", true, "A.JPG"},
      {"only the extension's case is free", "Horse\n", false, ""},
      {"another extension is not the default one", "pony\n", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Answer answer = AskOnConsole(c.typed);
    EXPECT_EQ(answer.chosen, c.chosen);
    EXPECT_EQ(answer.name, c.name);
  }
}

TEST_F(ConsoleDialog, PromptNamesTheFiltersAndSaysWhyItAsksAgain) {
  const Answer answer = AskOnConsole("missing\nsub.d\nA\n");
  EXPECT_NE(answer.prompt.find("JPG files (*.JPG), All files (*.*)"), std::string::npos)
      << answer.prompt;
  EXPECT_NE(answer.prompt.find("\".JPG\" is added"), std::string::npos) << answer.prompt;
  EXPECT_NE(answer.prompt.find("an empty line cancels"), std::string::npos) << answer.prompt;
  // The message names the file looked for, extension added.
  EXPECT_NE(answer.prompt.find("No file \"missing.JPG\"."), std::string::npos) << answer.prompt;
  EXPECT_NE(answer.prompt.find("\"sub.d\" is a folder."), std::string::npos) << answer.prompt;
  EXPECT_EQ(CountOf(answer.prompt, "File name: "), 3) << answer.prompt;
  EXPECT_EQ(CountOf(answer.prompt, "JPG files"), 1) << answer.prompt;
}

TEST_F(ConsoleDialog, WithoutDefaultExtensionNamesStayAsTyped) {
  for (const char* none : {static_cast<const char*>(nullptr), ""}) {
    const Answer answer = AskOnConsole("A\nnoext\n", none);
    EXPECT_TRUE(answer.chosen);
    EXPECT_EQ(answer.name, "noext");
    EXPECT_EQ(answer.prompt.find("is added"), std::string::npos) << answer.prompt;
  }
}

// A path must fit the buffer with its NUL; a longer one is asked for again,
// never cut.
TEST_F(ConsoleDialog, NamesLongerThan259CharactersAreAskedAgain) {
  const std::string longest = MakeFile(PathOfLength(259, ".JPG").substr(folder_.size() + 1));
  const std::string tooLong = MakeFile(PathOfLength(260, ".JPG").substr(folder_.size() + 1));
  ASSERT_EQ(longest.size(), 259u);
  ASSERT_EQ(tooLong.size(), 260u);
  const std::string tooLongWithoutExtension = tooLong.substr(0, tooLong.size() - 4);

  struct Case {
    const char* what;
    std::string typed;
    bool refused;  // with the message that says why
    std::string name;
  };
  const Case cases[] = {
      {"259 characters fit", longest + "\n", false, longest},
      {"260 characters do not", tooLong + "\nA\n", true, "A.JPG"},
      {"nor do 256 that the extension makes 260", tooLongWithoutExtension + "\n", true, ""},
      {"a line far longer than the buffer", std::string(100000, 'n') + "\n", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Answer answer = AskOnConsole(c.typed);
    EXPECT_EQ(answer.chosen, !c.name.empty());
    EXPECT_EQ(answer.name, c.name);
    EXPECT_EQ(answer.prompt.find("longer than 259 characters") != std::string::npos, c.refused)
        << answer.prompt;
  }
}

// ChooseFileWithDialog in a child process with the given environment and the
// typed text on standard input: its answer and what it wrote on standard
// error. A child that does not end in time (a dialog nobody answers) is
// killed and counts as not having asked on the console.
struct ChildAnswer {
  bool ended;
  std::string name;
  std::string errors;
};

ChildAnswer AskInChild(const std::string& folder,
                       const std::vector<std::pair<const char*, const char*>>& environment,
                       const std::string& typed) {
  const std::string inputPath = folder + "/typed.txt";
  const std::string errorPath = folder + "/errors.txt";
  std::ofstream(inputPath) << typed;
  int answerPipe[2];
  if (pipe(answerPipe) != 0) return {false, "", ""};

  const pid_t child = fork();
  if (child == 0) {
    close(answerPipe[0]);
    for (const char* name : {"GRAPHWINDOW_PLATFORM", "QT_QPA_PLATFORM", "DISPLAY"}) unsetenv(name);
    for (const auto& [name, value] : environment) setenv(name, value, 1);
    dup2(open(inputPath.c_str(), O_RDONLY), STDIN_FILENO);
    dup2(open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDERR_FILENO);
    StartFileDialogs();
    char buffer[kFileNameBufferSize];
    ChooseFileWithDialog(buffer, kJpegFilters, 2, "JPG");
    const ssize_t written = write(answerPipe[1], buffer, std::strlen(buffer));
    _exit(written < 0 ? 1 : 0);
  }
  close(answerPipe[1]);
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::string name;
  char chunk[512];
  for (ssize_t n; (n = read(answerPipe[0], chunk, sizeof chunk)) > 0;) name.append(chunk, n);
  close(answerPipe[0]);
  return {WIFEXITED(status) && WEXITSTATUS(status) == 0, name, ReadFile(errorPath)};
}

using ConsoleInsteadOfDialog = FolderTest;

// Qt must not be started where it cannot show a window the user sees: with
// no display it would end the process, with the window off screen the dialog
// would wait unseen.
TEST_F(ConsoleInsteadOfDialog, WhereNoDialogCanBeSeen) {
  const std::string picture = MakeFile("A.JPG");
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> environment;
  };
  const Case cases[] = {
      {"the window is off screen, though Qt could start",
       {{"GRAPHWINDOW_PLATFORM", "offscreen"}, {"QT_QPA_PLATFORM", "offscreen"}}},
      {"no display", {}},
      {"a display that nobody serves", {{"DISPLAY", ":907"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ChildAnswer answer = AskInChild(folder_, c.environment, "missing\n" + picture + "\n");
    EXPECT_TRUE(answer.ended);
    EXPECT_EQ(answer.name, picture);
    EXPECT_NE(answer.errors.find("JPG files (*.JPG)"), std::string::npos) << answer.errors;
    EXPECT_NE(answer.errors.find("No file \"missing.JPG\""), std::string::npos) << answer.errors;
  }
}

}  // namespace
