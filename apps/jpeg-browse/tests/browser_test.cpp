/*
 * Checks the parts of the browser that need no window: the text of a row, its window and console
 * forms, the choice of JPEG names, and the folder search. The text functions run through tables of
 * inputs and expected results. The search runs on a real temporary folder and on a path that does
 * not exist, with names passed in the browser's "\" form.
 */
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
  // The cases sit around the limit of 19: 14 characters with "<DIR>" fit exactly, 15 do not. In
  // the longest Japanese name 17 characters may stay beside a one-digit size, which are its 15
  // signs, the dot and the "j".
  const Case cases[] = {
      {"CAT.JPG", "512", "CAT.JPG         512"},
      {"SIXTEEN-CHARS-AB", "<DIR>", "SIXTEEN-CHARS <DIR>"},
      {"..", "<DIR>", "..            <DIR>"},
      {"FOURTEEN-CHARS", "<DIR>", "FOURTEEN-CHARS<DIR>"},
      {"FIFTEEN-CHARS-A", "<DIR>", "FIFTEEN-CHARS <DIR>"},
      {"big.jpg", "3221225472", "big.jpg  3221225472"},
      {"photograph.jpg", "3221225472", "photogra 3221225472"},
      {"", "", "                   "},
      // UTF-8 names count in characters, and are cut between them.
      {"caf\u00e9.jpg", "512", "caf\u00e9.jpg        512"},
      {"na\u00efve-photograph.jpg", "1024", "na\u00efve-photogra 1024"},
      {"\u65e5\u672c\u8a9e\u306e\u5199\u771f\u3067\u3059\u3002\u6c34\u66dc\u65e5\u3002.jpg", "9",
       "\u65e5\u672c\u8a9e\u306e\u5199\u771f\u3067\u3059\u3002\u6c34\u66dc\u65e5\u3002.jpg 9"},
      {"\u65e5\u672c\u8a9e\u306e\u5199\u771f\u3067\u3059\u3002\u6c34\u66dc\u65e5\u3002\u3002\u3002."
       "jpg",
       "9",
       "\u65e5\u672c\u8a9e\u306e\u5199\u771f\u3067\u3059\u3002\u6c34\u66dc\u65e5\u3002\u3002\u3002."
       "j 9"},
      // A byte that starts no UTF-8 sequence is a character of its own.
      {"caf\xe9.jpg", "512", "caf\xe9.jpg        512"},
      {"\xe6\x97.jpg", "1", "\xe6\x97.jpg            1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ListingRow(c.name, c.info), c.row) << c.name;
    // WindowText gives one byte a character, so its size counts the characters of a row whose
    // UTF-8 form may be longer.
    EXPECT_EQ(WindowText(ListingRow(c.name, c.info)).size(), 19u) << c.name;
  }
}

// Bytes that only look like UTF-8, such as C0 AF or the surrogate ED A0 80, must pass through one
// by one instead of turning into a single "?".
TEST(ListingRow, TheWindowDrawsEachCharacterAsItsWindows1252Byte) {
  const std::map<std::string, std::string> cases = {
      {"plain.jpg", "plain.jpg"},
      {"caf\u00e9 \u00c0 \u00ff", "caf\xe9 \xc0 \xff"},
      {"\u20ac \u2122 \u0160 \u201c\u201d", "\x80 \x99 \x8a \x93\x94"},
      {"\u65e5\u672c \u0119 \U0001F600", "?? ? ?"},
      {"\u0085 \u009b", "? ?"},  // control characters Windows-1252 lacks
      {"caf\xe9 \xc0\xaf \xed\xa0\x80", "caf\xe9 \xc0\xaf \xed\xa0\x80"},  // not UTF-8
      {"\x1b[31m", "\x1b[31m"},
  };
  for (const auto& [name, shown] : cases) EXPECT_EQ(WindowText(name), shown) << name;
}

// Each control character turns into exactly one "?", even the two-byte U+009B, so a row keeps its
// width in characters.
TEST(ListingRow, ConsoleCopyHidesControlCharacters) {
  EXPECT_EQ(ConsoleRow("a\x1b[2Jb\x7f\tc\xe9"), "a?[2Jb??c\xe9");
  // UTF-8 stays; its control characters (U+009B starts an escape sequence)
  // do not.
  EXPECT_EQ(ConsoleRow("caf\u00e9 \u65e5 \u009b2J \u0085 \u00a0"), "caf\u00e9 \u65e5 ?2J ? \u00a0");
}

// "A.B.JPG" fails because "B.JPG" is compared, and "JPG" passes because a name without a dot is
// compared whole.
TEST(IsJpegName, TheExtensionIsEverythingBehindTheFirstDot) {
  const std::map<std::string, bool> cases = {
      {"PHOTO.JPEG", false}, {"IMG.JPE", true}, {"img.jpg", true},
      {"A.B.JPG", false},    {"a.Jpg", true},   {"JPG", true},
      {"photo", false},      {".jpg", true},    {"photo.jpg.txt", false}};
  for (const auto& [name, picked] : cases) EXPECT_EQ(IsJpegName(name), picked) << name;
}

TEST(DirectorySearch, ListsEveryEntryWithItsKindAndSize) {
  namespace fs = std::filesystem;
  // The process id keeps test runs going on at the same time out of each other's folder.
  const fs::path folder = fs::temp_directory_path() / ("search_test_" + std::to_string(getpid()));
  fs::create_directories(folder / "sub");
  // The unnamed stream is destroyed at the end of the statement, which writes the five bytes out
  // before the search asks for the size.
  std::ofstream(folder / "five.jpg") << "12345";
  std::ofstream(folder / ".hidden") << "";
  // A sparse file past the 32-bit range shows its true size.
  { std::ofstream(folder / "huge.bin") << ""; }
  // 3221225472 is 3 times 2^30, above 2147483647, so a size held in a signed 32-bit number would
  // not match.
  fs::resize_file(folder / "huge.bin", 3221225472ULL);

  std::string browserFolder = folder.string();
  for (char& c : browserFolder)
    if (c == '/') c = '\\';
  // The file system sets the order of the entries, so they are collected by name and not compared
  // as a sequence.
  std::map<std::string, std::pair<bool, int64_t>> found;
  DirectorySearch search;
  for (int status = FindFirstEntry(browserFolder + "\\*.*", search); status == 0;
       status = FindNextEntry(search))
    found[search.name] = {search.directory, search.size};
  CloseSearch(search);
  // The folder goes before the checks, because a failing ASSERT leaves the test at once.
  fs::remove_all(folder);

  // The six are ".", "..", "sub" and the three files. The count has to come before the lookups, as
  // found[...] adds a name it lacks.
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
  // No folder is open behind the "..", so the next call has nothing to read and ends the search.
  EXPECT_NE(FindNextEntry(search), 0);
  CloseSearch(search);
  EXPECT_EQ(ToFileSystemPath("\\PICS\\2010\\A.JPG"), "/PICS/2010/A.JPG");
  EXPECT_EQ(ToFileSystemPath("\\"), "/");
}

}  // namespace
