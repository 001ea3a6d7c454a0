// Every real program of the project on every malformed file that make-malformed
// wrote into MALFORMED_FOLDER, run off screen as a user runs it: each program
// reads the files of its kind, answers a few keys and must end with status 0
// after Esc, or, on a drawing whose name starts with "bad-number-", with
// dxf-view's run-time error 106 and its report. A crash, a sanitizer's report,
// a run that does not end in its time, or keys the program did not read as
// planned all show up as another status.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/listing_keys.h"
#include "tests/support/program_run.h"

namespace {

namespace fs = std::filesystem;

// Generous for the sanitizer build on a busy machine: a run still going after
// that long is taken for a hang.
constexpr int kSecondsPerRun = 20;

const fs::path& MalformedFolder() {
  static const fs::path folder = fs::absolute(MALFORMED_FOLDER).lexically_normal();
  return folder;
}

// One program and how a user runs it on a file of its kind.
struct Viewer {
  const char* name;     // in the test names
  const char* program;  // the real program
  const char* kind;     // the folder of the files it reads
  // The fixed name it reads from its current folder, where the file is copied;
  // null when it asks for a name on the console (the dialog's fallback), which
  // it is given on standard input.
  const char* readsName;
  // Picks the file in its listing, which starts at the root of the file
  // system, instead.
  bool picksInListing;
  const char* keys;  // after the file is picked
};

// Each draws, takes a key or two that draw again (the other style, the next
// frame, a turn, a zoom, another question that the end of input cancels, the
// comment page), and ends at Esc.
const Viewer kViewers[] = {
    {"jpeg_open", JPEG_OPEN, "jpeg", nullptr, false, "32,13,27"},
    // Space flips to the comment page, Esc leaves the picture, Esc ends.
    {"jpeg_browse", JPEG_BROWSE, "jpeg", nullptr, true, "32,27,27"},
    {"dxf_view", DXF_VIEW, "dxf", "dxf.dxf", false, "32,27"},
    {"md2_wire", MD2_WIRE, "md2", "faerie.md2", false, "13,0,72,0,77,32,13,27"},
    {"md2_gl", MD2_GL, "md2", "sydney.md2", false, "-,13,0,75,0,72,59,13,27"},
    {"md2_gl_open", MD2_GL_OPEN, "md2", nullptr, false, "-,0,75,0,72,60,-,13,-,27"},
};

struct Case {
  const Viewer* viewer;
  std::string file;  // the name in the kind's folder
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.viewer->name << " on " << c.file;
}

// Every viewer with every file of its kind, in name order.
std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (const Viewer& viewer : kViewers) {
    std::vector<std::string> files;
    std::error_code missing;
    for (const fs::directory_entry& entry :
         fs::directory_iterator(MalformedFolder() / viewer.kind, missing))
      if (entry.is_regular_file()) files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    // Without files a case of its own fails, instead of nothing running.
    if (files.empty()) files.push_back("");
    for (const std::string& file : files) cases.push_back({&viewer, file});
  }
  return cases;
}

// "md2_gl_open__vertex_count_minus_1_md2": letters and digits of the viewer
// and the file, everything else an underscore.
std::string CaseName(const testing::TestParamInfo<Case>& info) {
  const std::string& file = info.param.file;
  std::string name =
      std::string(info.param.viewer->name) + "__" + (file.empty() ? "no_files" : file);
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A folder of the run's own: its copy of the file, its input and output.
class RunFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '-');
    folder_ = fs::temp_directory_path() / ("malformed-" + std::to_string(getpid()) + "-" + name);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Runs the viewer off screen in runFolder with its keys, standard input
  // from input.txt and its output and errors to files of the run's folder;
  // one that picks in its listing first walks there to `file` (the walk is
  // tried again while the status is not `expected`). `keys` gets the keys of
  // the last run.
  int RunViewer(const Viewer& viewer, const fs::path& runFolder, const fs::path& file, int expected,
                std::string& keys) {
    int status = -1;
    keys = viewer.keys;
    auto run = [&](const std::string& runKeys) {
      keys = runKeys;
      status = RunProgram(viewer.program, runFolder.string(),
                          {{"GRAPHWINDOW_PLATFORM", "offscreen"}, {"GRAPHWINDOW_KEYS", keys}},
                          kSecondsPerRun, (folder_ / "input.txt").string(),
                          (folder_ / "output.txt").string(), (folder_ / "errors.txt").string());
    };
    if (viewer.picksInListing)
      RunWalkingTo(file, viewer.keys, run, [&] { return status == expected; });
    else
      run(keys);
    return status;
  }

  fs::path folder_;
};

class MalformedFile : public RunFolderTest, public testing::WithParamInterface<Case> {};

TEST_P(MalformedFile, EndsAsItsKeysSay) {
  const Viewer& viewer = *GetParam().viewer;
  ASSERT_FALSE(GetParam().file.empty())
      << "no files in " << MalformedFolder() / viewer.kind << ": make-malformed has not run";
  const fs::path file = MalformedFolder() / viewer.kind / GetParam().file;
  // A program that reads a fixed name gets a copy under that name in the
  // run's folder; jpeg-browse walks to the file from the root; a program that
  // asks on the console runs beside the files and is given the name.
  fs::path runFolder = folder_;
  std::string keys;
  std::string input;
  if (viewer.readsName) {
    fs::copy_file(file, folder_ / viewer.readsName);
  } else if (!viewer.picksInListing) {
    runFolder = file.parent_path();
    input = GetParam().file + "\n";
  }
  std::ofstream(folder_ / "input.txt") << input;
  const bool badNumber =
      std::string_view(viewer.kind) == "dxf" && GetParam().file.starts_with("bad-number-");
  const int expected = badNumber ? 106 : 0;

  const int status = RunViewer(viewer, runFolder, file, expected, keys);
  if (viewer.picksInListing && HasFailure()) return;
  const std::string errors = ReadText(folder_ / "errors.txt");
  EXPECT_EQ(status, expected) << "(-1: ended by a signal, or still running after " << kSecondsPerRun
                              << " s; 3: it wanted more keys than the script's)\nkeys: " << keys
                              << "\nstandard error:\n"
                              << errors.substr(0, 4000);
  if (badNumber) {
    EXPECT_TRUE(errors.starts_with("Runtime error 106 at $")) << errors;
  }
  // A console question that does not find its file asks again and shows
  // nothing, which would pass unseen.
  EXPECT_EQ(errors.find("No file \""), std::string::npos) << errors.substr(0, 4000);
}

INSTANTIATE_TEST_SUITE_P(malformed, MalformedFile, testing::ValuesIn(AllCases()), CaseName);

// --- Files that are no regular files ---------------------------------------------------

// A named pipe without a writer, a folder and a device that never ends, each
// where a viewer expects its file: it is a file that cannot be opened, and
// opening it must not wait.
enum class Special { kPipe, kFolder, kEndlessDevice };

struct SpecialCase {
  const Viewer* viewer;
  Special special;
  const char* name;
};

void PrintTo(const SpecialCase& c, std::ostream* out) {
  *out << c.viewer->name << " on " << c.name;
}

std::vector<SpecialCase> SpecialCases() {
  std::vector<SpecialCase> cases;
  for (const Viewer& viewer : kViewers) {
    cases.push_back({&viewer, Special::kPipe, "a_named_pipe"});
    // In the listing a folder is entered, not picked.
    if (!viewer.picksInListing) cases.push_back({&viewer, Special::kFolder, "a_folder"});
    cases.push_back({&viewer, Special::kEndlessDevice, "a_link_to_dev_zero"});
  }
  return cases;
}

// The special file lies in a folder beside the run's own: the run's output
// files, made as it starts, must not change a folder the listing walks.
class SpecialFile : public RunFolderTest, public testing::WithParamInterface<SpecialCase> {
 protected:
  void SetUp() override {
    RunFolderTest::SetUp();
    files_ = folder_.string() + "-files";
    fs::remove_all(files_);
    fs::create_directories(files_);
  }
  void TearDown() override {
    fs::remove_all(files_);
    RunFolderTest::TearDown();
  }

  fs::path files_;
};

TEST_P(SpecialFile, IsAFileThatCannotBeOpened) {
  const Viewer& viewer = *GetParam().viewer;
  const fs::path& files = files_;
  const fs::path special = files / (viewer.readsName ? viewer.readsName : "special.jpg");
  switch (GetParam().special) {
    case Special::kPipe:
      ASSERT_EQ(mkfifo(special.c_str(), 0600), 0);
      break;
    case Special::kFolder:
      fs::create_directory(special);
      break;
    case Special::kEndlessDevice:
      fs::create_symlink("/dev/zero", special);
      break;
  }
  // The console question takes the name (with an extension, so that none is
  // added); the listing walks to it (and picks only such a name).
  std::ofstream(folder_ / "input.txt") << (viewer.readsName ? "" : "special.jpg\n");
  std::string keys;
  const int status = RunViewer(viewer, files, special, 0, keys);
  EXPECT_EQ(status, 0) << "keys: " << keys << "\nstandard error:\n"
                       << ReadText(folder_ / "errors.txt").substr(0, 4000);
}

std::string SpecialCaseName(const testing::TestParamInfo<SpecialCase>& info) {
  return std::string(info.param.viewer->name) + "__" + info.param.name;
}

INSTANTIATE_TEST_SUITE_P(special, SpecialFile, testing::ValuesIn(SpecialCases()), SpecialCaseName);

}  // namespace
