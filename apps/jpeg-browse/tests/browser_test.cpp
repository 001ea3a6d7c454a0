#include "apps/jpeg-browse/browser.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "apps/jpeg-browse/directory_search.h"
#include "common/console_text.h"

namespace {

TEST(ListingRow, NineteenCharactersWithTheInfoAtTheEnd) {
  struct Case {
    const char* name;
    const char* info;
    const char* row;
  };
  const Case cases[] = {
      {"CAT.JPG", "512", "CAT.JPG         512"},
      {"SIXTEEN-CHARS-AB", "<DIR>", "SIXTEEN-CHARS <DIR>"},
      {"..", "<DIR>", "..            <DIR>"},
      {"FOURTEEN-CHARS", "<DIR>", "FOURTEEN-CHARS<DIR>"},
      {"FIFTEEN-CHARS-A", "<DIR>", "FIFTEEN-CHARS <DIR>"},
      {"big.jpg", "3221225472", "big.jpg  3221225472"},
      {"photograph.jpg", "3221225472", "photogra 3221225472"},
      {"", "", "                   "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ListingRow(c.name, c.info), c.row) << c.name;
    EXPECT_EQ(ListingRow(c.name, c.info).size(), 19u) << c.name;
  }
}

TEST(ListingRow, ConsoleCopyHidesControlBytes) {
  EXPECT_EQ(ConsoleRow("a\x1b[2Jb\x7f\tc\xe9"), "a?[2Jb??c\xe9");
}

TEST(IsJpegName, TheExtensionIsEverythingBehindTheFirstDot) {
  const std::map<std::string, bool> cases = {
      {"PHOTO.JPEG", false}, {"IMG.JPE", true}, {"img.jpg", true},
      {"A.B.JPG", false},    {"a.Jpg", true},   {"JPG", true},
      {"photo", false},      {".jpg", true},    {"photo.jpg.txt", false}};
  for (const auto& [name, picked] : cases) EXPECT_EQ(IsJpegName(name), picked) << name;
}

TEST(DirectorySearch, ListsEveryEntryWithItsKindAndSize) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("search_test_" + std::to_string(getpid()));
  fs::create_directories(folder / "sub");
  std::ofstream(folder / "five.jpg") << "12345";
  std::ofstream(folder / ".hidden") << "";
  // A sparse file past the 32-bit range shows its true size.
  { std::ofstream(folder / "huge.bin") << ""; }
  fs::resize_file(folder / "huge.bin", 3221225472ULL);

  std::string browserFolder = folder.string();
  for (char& c : browserFolder)
    if (c == '/') c = '\\';
  std::map<std::string, std::pair<bool, int64_t>> found;
  DirectorySearch search;
  for (int status = FindFirstEntry(browserFolder + "\\*.*", search); status == 0;
       status = FindNextEntry(search))
    found[search.name] = {search.directory, search.size};
  CloseSearch(search);
  fs::remove_all(folder);

  ASSERT_EQ(found.size(), 6u);
  EXPECT_TRUE(found["."].first && found[".."].first && found["sub"].first);
  EXPECT_EQ(found["five.jpg"], std::make_pair(false, int64_t{5}));
  EXPECT_EQ(found[".hidden"], std::make_pair(false, int64_t{0}));
  EXPECT_EQ(found["huge.bin"], std::make_pair(false, int64_t{3221225472}));
}

TEST(DirectorySearch, AFolderThatCannotBeReadGivesOnlyTheWayBack) {
  DirectorySearch search;
  ASSERT_EQ(FindFirstEntry("\\no-such-folder-here\\*.*", search), 0);
  EXPECT_EQ(search.name, "..");
  EXPECT_TRUE(search.directory);
  EXPECT_NE(FindNextEntry(search), 0);
  CloseSearch(search);
  EXPECT_EQ(ToFileSystemPath("\\PICS\\2010\\A.JPG"), "/PICS/2010/A.JPG");
  EXPECT_EQ(ToFileSystemPath("\\"), "/");
}

}  // namespace
