// jpeg-browse as a user runs it, off screen: the listing starts at the root
// of the file system, so each run first walks down to a folder made for it,
// with keys worked out from the order in which the file system lists every
// folder on the way.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/listing_keys.h"
#include "tests/support/program_run.h"
#include "window/png_file.h"

namespace {

namespace fs = std::filesystem;

// The listing's row for an entry of a folder: name, spaces, "<DIR>" or size.
std::string Row(const fs::path& folder, const std::string& name) {
  struct stat info;
  stat((folder / name).c_str(), &info);
  const std::string kind = S_ISDIR(info.st_mode) ? "<DIR>" : std::to_string(info.st_size);
  return name + std::string(19 - name.size() - kind.size(), ' ') + kind;
}

struct Screen {
  std::vector<std::string> rows;  // the texts drawn at x = 32
  std::string cursorName;         // the yellow line at the bottom
};

class JpegBrowseRun : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ =
        fs::path(RUNS_FOLDER) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "out");
  }

  // Runs jpeg-browse with the keys; collects the listing as it stood at each
  // key read, and the console output. With snapshots there is no trace: a
  // picture's wait loop polls a million times before each key.
  // Unprivileged, it runs as a user for whom the rights of folders count
  // (see RunProgram).
  int Run(const std::string& keys, bool snapshots = false, bool unprivileged = false) {
    const fs::path out = folder_ / "out";
    const int status = RunProgram(JPEG_BROWSE, folder_,
                                  {{"GRAPHWINDOW_PLATFORM", "offscreen"},
                                   {"GRAPHWINDOW_KEYS", keys},
                                   {snapshots ? "GRAPHWINDOW_SNAPSHOTS" : "GRAPHWINDOW_TRACE",
                                    snapshots ? out / "shots" : out / "trace.txt"}},
                                  60, "", out / "console.txt", "", unprivileged);
    std::ifstream trace(out / "trace.txt");
    screens_.clear();
    Screen screen;
    std::string line;
    bool afterRead = false;
    while (std::getline(trace, line)) {
      if (line == "ClearGraphWindow") screen = Screen{};
      if (line.rfind("DrawText 32 ", 0) == 0)
        screen.rows.push_back(line.substr(line.find(' ', 12) + 1));
      if (line.rfind("DrawText 16 368", 0) == 0)
        screen.cursorName = line.substr(std::min(line.size(), size_t{16}));
      const bool read = line.rfind("ReadKeyCode", 0) == 0;
      if (read && !afterRead && !screen.rows.empty()) screens_.push_back(screen);
      afterRead = read;
    }
    std::ifstream console(out / "console.txt");
    std::stringstream text;
    text << console.rdbuf();
    console_ = text.str();
    return status;
  }

  fs::path folder_;
  std::vector<Screen> screens_;
  std::string console_;
};

TEST_F(JpegBrowseRun, StartsAtTheRootAndEscLeavesThroughAnEmptyPicture) {
  // Esc in the listing, Esc in the picture's wait loop, Esc in the main loop.
  EXPECT_EQ(Run("27,27,27"), 0);
  ASSERT_EQ(screens_.size(), 1u);
  const std::vector<std::string> root = FolderListing("/");
  ASSERT_FALSE(root.empty());
  EXPECT_EQ(screens_[0].rows[0], Row("/", root[0]));
  EXPECT_EQ(screens_[0].rows.size(), std::min<size_t>(root.size(), 20));
  EXPECT_EQ(screens_[0].cursorName, root[0]);
}

TEST_F(JpegBrowseRun, ScrollsAFolderOfFortyFiveEntries) {
  const fs::path many = folder_ / "many";
  fs::create_directories(many);
  for (int i = 0; i < 43; ++i) {
    std::string name = "f";
    name += std::to_string(i);
    std::ofstream(many / name) << std::string(i, 'x');
  }
  const std::vector<std::string> names = FolderListing(many);
  ASSERT_EQ(names.size(), 45u);
  auto rows = [&](size_t from, size_t to) {
    std::vector<std::string> expected;
    for (size_t i = from; i <= to; ++i) expected.push_back(Row(many, names[i]));
    return expected;
  };

  // Down to row 20, Down once more, Right, Left, Up on row 1, then out.
  int status = -1;
  RunWalkingTo(
      many, "80*19,80,77,75,72,27,27,27", [&](const std::string& keys) { status = Run(keys); },
      [&] { return screens_.size() >= 24 && screens_[screens_.size() - 24].rows == rows(0, 19); });
  EXPECT_EQ(status, 0);
  // One screen for each of the 24 keys read in the folder.
  ASSERT_GE(screens_.size(), 24u);
  const size_t first = screens_.size() - 24;
  EXPECT_EQ(screens_[first].rows, rows(0, 19));
  EXPECT_EQ(screens_[first + 19].cursorName, names[19]) << "the cursor is on row 20";
  // Down on row 20: entries 19-38, the one from row 20 now on row 1.
  EXPECT_EQ(screens_[first + 20].rows, rows(19, 38));
  EXPECT_EQ(screens_[first + 20].cursorName, names[19]);
  // Right: the last listed entry first, 38-44.
  EXPECT_EQ(screens_[first + 21].rows, rows(38, 44));
  // Left: 19 back, 19-38.
  EXPECT_EQ(screens_[first + 22].rows, rows(19, 38));
  // Up on row 1 scrolls back by one entry.
  EXPECT_EQ(screens_[first + 23].rows, rows(18, 37));
}

TEST_F(JpegBrowseRun, TheConsoleGetsEveryRowWithControlBytesHidden) {
  const fs::path odd = folder_ / "odd";
  fs::create_directories(odd);
  std::ofstream(odd / "\x1b[31mred") << "";
  int status = -1;
  RunWalkingTo(
      odd, "27,27,27", [&](const std::string& keys) { status = Run(keys); },
      [&] { return console_.find("red          0") != std::string::npos; });
  EXPECT_EQ(status, 0);
  EXPECT_NE(console_.find("?[31mred          0"), std::string::npos);
  EXPECT_EQ(console_.find('\x1b'), std::string::npos);
  // The window draws the name's bytes as they are.
  bool drawn = false;
  for (const std::string& row : screens_.back().rows) drawn |= row == "\x1b[31mred          0";
  EXPECT_TRUE(drawn);
}

TEST_F(JpegBrowseRun, AFolderThatCannotBeReadOffersTheWayBack) {
  const fs::path locked = folder_ / "locked";
  fs::create_directories(locked);
  std::ofstream(locked / "A.JPG") << "";
  fs::permissions(locked, fs::perms::none);
  // The program writes its trace as the other user.
  fs::permissions(folder_ / "out", fs::perms::all);
  const std::string back = ".." + std::string(12, ' ') + "<DIR>";
  // In the locked folder, Enter on its one row; back in the folder above,
  // Esc, Esc at the empty picture, Esc.
  int status = -1;
  size_t at = 0;
  RunWalkingTo(
      locked, "13,27,27,27", [&](const std::string& keys) { status = Run(keys, false, true); },
      [&] {
        at = std::find_if(screens_.begin(), screens_.end(),
                          [&](const Screen& s) { return s.rows == std::vector{back}; }) -
             screens_.begin();
        return at + 2 == screens_.size();
      });
  fs::permissions(locked, fs::perms::owner_all);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(at + 2, screens_.size()) << "the locked folder's listing, then the one above";
  EXPECT_EQ(screens_[at].cursorName, "..");
  const std::vector<std::string>& above = screens_[at + 1].rows;
  EXPECT_NE(std::find(above.begin(), above.end(), Row(folder_, "locked")), above.end());
}

// Whether snapshot n shows anything but black in rows top to bottom.
bool Lit(const fs::path& shots, int n, int top = 0, int bottom = 600) {
  char name[16];
  std::snprintf(name, sizeof name, "%04d.png", n);
  std::vector<uint8_t> rgb;
  int width = 0, height = 0;
  if (!ReadPngFile((shots / name).c_str(), &rgb, &width, &height)) return false;
  for (int y = top; y < bottom && y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (rgb[(static_cast<size_t>(y) * width + x) * 3 + 1]) return true;
  return false;
}

TEST_F(JpegBrowseRun, UtfEightNamesAreDrawnInWindows1252AndPickedByTheirRealName) {
  const fs::path names = folder_ / "names";
  fs::create_directories(names);
  const std::string cafe = "caf\u00e9 \u20ac.jpg";  // 10 characters, 13 bytes
  fs::copy_file(fs::path(PICTURES) / "with-comment.jpg", names / cafe);
  const std::string size = std::to_string(fs::file_size(names / cafe));
  const std::string drawn = "caf\xe9 \x80.jpg" + std::string(9 - size.size(), ' ') + size;
  int status = -1;
  RunWalkingTo(
      names, "27,27,27", [&](const std::string& keys) { status = Run(keys); },
      [&] {
        return !screens_.empty() &&
               std::find(screens_.back().rows.begin(), screens_.back().rows.end(), drawn) !=
                   screens_.back().rows.end();
      });
  EXPECT_EQ(status, 0);
  ASSERT_FALSE(screens_.empty());
  const std::vector<std::string>& rows = screens_.back().rows;
  EXPECT_NE(std::find(rows.begin(), rows.end(), drawn), rows.end());
  // The console keeps the name's own bytes, padded by characters.
  EXPECT_NE(console_.find(cafe + std::string(9 - size.size(), ' ') + size), std::string::npos);

  // Picked, it is opened by its real name and drawn.
  const std::vector<std::string> listing = FolderListing(names);
  const size_t index = std::find(listing.begin(), listing.end(), cafe) - listing.begin();
  std::string after;
  for (size_t i = 0; i < index; ++i) after += "80,";
  after += "13,27,27";
  const fs::path shots = folder_ / "out" / "shots";
  int picked = 0;
  RunWalkingTo(
      names, after,
      [&](const std::string& keys) {
        fs::remove_all(shots);
        status = Run(keys, true);
        picked = static_cast<int>(std::count(keys.begin(), keys.end(), ',')) - 1;
      },
      [&] { return Lit(shots, picked + 1, 100, 500); });
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(Lit(shots, picked + 1, 100, 500)) << "the picture";
}

TEST_F(JpegBrowseRun, PicksAPictureFlipsToItsCommentAndComesBack) {
  const fs::path pictures = folder_ / "pictures";
  fs::create_directories(pictures);
  fs::copy_file(fs::path(PICTURES) / "with-comment.jpg", pictures / "A.JPG");
  const std::vector<std::string> names = FolderListing(pictures);
  const size_t index = std::find(names.begin(), names.end(), "A.JPG") - names.begin();
  std::string after;
  for (size_t i = 0; i < index; ++i) after += "80,";
  // Pick it; Space shows the comment; Enter leaves the picture; Enter at the
  // main loop returns to the listing; Esc there. The Enter that left the
  // last picture is still the last key, so the empty picture after Esc ends
  // at once, and the next Esc ends the run.
  after += "13,32,13,13,27,27";
  const fs::path shots = folder_ / "out" / "shots";
  int status = -1;
  int picked = 0;
  RunWalkingTo(
      pictures, after,
      [&](const std::string& keys) {
        fs::remove_all(shots);
        status = Run(keys, true);
        picked = static_cast<int>(std::count(keys.begin(), keys.end(), ',')) - 4;
      },
      [&] { return Lit(shots, picked + 1, 100, 500); });
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(Lit(shots, picked + 1, 100, 500)) << "the picture";
  EXPECT_TRUE(Lit(shots, picked + 2, 20, 36)) << "the comment's first line";
  EXPECT_FALSE(Lit(shots, picked + 2, 100, 500)) << "only the comment on its page";
}

}  // namespace
