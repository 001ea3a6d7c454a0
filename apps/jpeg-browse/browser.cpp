/*
 * Lists one folder at a time in the window and lets keys move through it. Each turn of the loop
 * rereads the folder if the last key asked for it, redraws the rows from two arrays, then waits
 * for a key that moves the cursor, shifts the list or enters an entry. The folder and the skip
 * count live in the caller's place, so a later call resumes there, while the cursor row starts
 * again at 1.
 */
#include "apps/jpeg-browse/browser.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "apps/jpeg-browse/directory_search.h"
#include "common/console_text.h"
#include "common/read_key.h"
#include "window/cp1252.h"
#include "window/graph_window.h"

namespace {

constexpr int kRows = 20;
const std::string kDirectoryInfo = "<DIR>";

}  // namespace

std::string ListingRow(const std::string& name, const std::string& info) {
  const size_t width = 19;
  // The name's characters, and where each ends.
  size_t characters = 0;
  size_t keepBytes = 0;
  // One column is held back for the space before the info. With "<DIR>" that leaves 13 characters,
  // so a 15-character name is cut to 13 + 1 + 5 = 19, while one of 14 fits whole with no space
  // between.
  const size_t keep = info.size() < width - 1 ? width - 1 - info.size() : 0;
  for (size_t at = 0; at < name.size(); ++characters) {
    at += Utf8CharacterLength(name, at);
    // Moves on by whole characters, so the cut below can't split a UTF-8 sequence.
    if (characters < keep) keepBytes = at;
  }
  if (characters + info.size() > width) return name.substr(0, keepBytes) + " " + info;
  return name + std::string(width - characters - info.size(), ' ') + info;
}

std::string WindowText(const std::string& text) {
  return Utf8ToCp1252(text, Cp1252Misfits::kQuestionMarks);
}

bool IsJpegName(const std::string& name) {
  const size_t dot = name.find('.');
  // A name without a dot is compared whole, so a file called just "jpg" passes too.
  std::string extension = dot == std::string::npos ? name : name.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return extension == "JPG" || extension == "JPE";
}

void BrowseForJpeg(BrowsePlace& place, std::string& name) {
  std::string& browseDirectory = place.directory;
  int32_t& listSkip = place.listSkip;
  const uint32_t white = MakeRgbColor(255, 255, 255);
  const uint32_t yellow = MakeRgbColor(255, 255, 0);
  const uint32_t lightRed = MakeRgbColor(255, 128, 128);
  // Rows count from 1, hence the extra element. Row 1 exists, though blank, even when nothing was
  // listed, so the cursor can still index it.
  std::string entryNames[kRows + 1];
  std::string entryInfos[kRows + 1];
  int32_t listedCount = 0;
  int32_t lastListed = 0;
  int32_t cursorRow = 1;

  SetTextFont(kArialFont, 0, 2);
  SetTextAnchor(kAnchorLeft, kAnchorBottom);
  ClearGraphWindow();
  bool refresh = true;
  bool chosen = false;
  // A picked file's name is still on the folder; take it off.
  browseDirectory.erase(browseDirectory.rfind('\\') + 1);

  uint8_t key = 0;
  do {
    if (refresh) {
      for (int i = 1; i <= kRows; ++i) entryNames[i] = entryInfos[i] = "";
      listedCount = 0;
      DirectorySearch search;
      int status = FindFirstEntry((browseDirectory + "*.*").substr(0, 255), search);
      for (int32_t skipped = 0; status == 0 && skipped < listSkip; ++skipped)
        status = FindNextEntry(search);
      while (status == 0 && listedCount < kRows) {
        ++listedCount;
        entryNames[listedCount] = search.name;
        entryInfos[listedCount] = search.directory ? kDirectoryInfo : std::to_string(search.size);
        status = FindNextEntry(search);
      }
      CloseSearch(search);
      // Zero-based position in the folder: 20 rows from skip 0 give 19. Used as the next skip, it
      // repeats the last entry as the new row 1.
      lastListed = listSkip + listedCount - 1;
      cursorRow = 1;
    }
    const int32_t rowsShown = listedCount == 0 ? 1 : listedCount;

    ClearGraphWindow();
    for (int i = 1; i <= listedCount; ++i) {
      SetDrawColor(i == cursorRow ? lightRed : white);
      const std::string row = ListingRow(entryNames[i], entryInfos[i]);
      std::fputs(ConsoleRow(row).c_str(), stdout);
      DrawText(32, static_cast<int16_t>(16 * (i + 1)), WindowText(row).c_str());
    }
    // ReadKey waits, so buffered rows are pushed out first.
    std::fflush(stdout);
    SetDrawColor(yellow);
    DrawText(16, 368, WindowText(entryNames[cursorRow]).c_str());

    refresh = false;
    key = ReadKey();
    switch (key) {
      case key::kUp:
        if (cursorRow > 1) {
          --cursorRow;
        } else {
          refresh = true;
          listSkip = std::max(listSkip - 1, 0);
        }
        break;
      case key::kDown:
        if (cursorRow < rowsShown) {
          if (cursorRow < listedCount) ++cursorRow;
        } else {
          refresh = true;
          listSkip = lastListed;
        }
        break;
      case key::kLeft:
        refresh = true;
        // Undoes one full page: from skip 38 back to 19.
        listSkip = std::max(listSkip - 19, 0);
        break;
      case key::kRight:
        refresh = true;
        listSkip = lastListed;
        break;
      case key::kEnter: {
        refresh = true;
        // Drops the closing "\" so that each branch can add its own; the root becomes empty until
        // then.
        browseDirectory.pop_back();
        const std::string& entry = entryNames[cursorRow];
        if (entryInfos[cursorRow] == kDirectoryInfo) {
          listSkip = 0;
          if (entry == ".." || entry == ".") {
            // Both lead to the parent; the root stays the root.
            const size_t cut = browseDirectory.rfind('\\');
            if (cut != std::string::npos) browseDirectory.erase(cut);
          } else {
            browseDirectory += "\\" + entry;
          }
          browseDirectory += "\\";
        } else if (IsJpegName(entry)) {
          // No "\" follows a picked file, and listSkip stays, so the next call lists the same
          // stretch.
          browseDirectory += "\\" + entry;
          name = browseDirectory;
          chosen = true;
        } else {
          browseDirectory += "\\";
        }
        break;
      }
      default:
        break;
    }
  } while (key != key::kEsc && !chosen);
}
