/*
 * Checks how a file name is turned into a picture format, that the two reader lists agree with
 * that lookup, and what is reported when readers are missing. The lookup is driven by tables of
 * names, and the format of each listed reader is then fed back through it, so a reader whose
 * format is not also a working extension fails. The notes are computed from hand-written lists of
 * present formats and compared as whole sentences, so a change of wording, package or order shows
 * up here.
 */
#include "picture-browser/reader_formats.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ExtensionCase {
  const char* fileName;
  const char* format;  // nullptr: refused
};

TEST(ReaderFormatOfFile, NamesTheReaderOfEachExtensionInAnyCase) {
  // Several extensions can share one format, as jpg, jpeg, jpe and jfif do. The last two paths
  // hold two dots each: "/d.png/x.jpe" must give jpeg, not the png of its folder.
  const ExtensionCase cases[] = {
      {"a.bmp", "bmp"},   {"a.xpm", "xpm"},  {"a.png", "png"},      {"a.pbm", "pbm"},
      {"a.pgm", "pgm"},   {"a.ppm", "ppm"},  {"a.ico", "ico"},      {"a.icns", "icns"},
      {"a.cur", "cur"},   {"a.jpg", "jpeg"}, {"a.jpeg", "jpeg"},    {"a.jpe", "jpeg"},
      {"a.jfif", "jpeg"}, {"a.tif", "tiff"}, {"a.tiff", "tiff"},    {"a.gif", "gif"},
      {"A.JPG", "jpeg"},  {"B.Tif", "tiff"}, {"/d/x.y.GIF", "gif"}, {"/d.png/x.jpe", "jpeg"},
  };
  for (const ExtensionCase& c : cases) {
    const char* format = ReaderFormatOfFile(c.fileName);
    // A refused name ends the test here, leaving the later cases unrun, while a wrong format below
    // is recorded and the loop goes on.
    ASSERT_NE(format, nullptr) << c.fileName;
    EXPECT_STREQ(format, c.format) << c.fileName;
  }
}

TEST(ReaderFormatOfFile, RefusesNamesWithoutAKnownExtension) {
  // The last three entries are near misses: an extension has to match whole, so neither a
  // shortened "jp", a lengthened "tiff2" nor a space after the dot is accepted.
  const char* const refused[] = {
      "",             // no file selected
      "notes.txt",    // unknown
      "README",       // no extension
      "picture.",     // a trailing dot: an empty extension
      "/d.png/file",  // the last dot is in a folder name
      "a.jpg.bak",    // only the last extension counts
      "a.jp",
      "a.tiff2",
      "a. png",
  };
  for (const char* name : refused) EXPECT_EQ(ReaderFormatOfFile(name), nullptr) << name;
}

TEST(PictureReaders, EachHasAPackageAndAnExtension) {
  for (const PictureReader& reader : PictureReaders()) {
    EXPECT_FALSE(std::string(reader.package).empty()) << reader.format;
    // Every reader is reachable through the extension table.
    EXPECT_STREQ(ReaderFormatOfFile(std::string("x.") + reader.format), reader.format);
  }
}

TEST(ReaderFormatOfFile, NamesTheReaderOfEachAddedExtensionInAnyCase) {
  // heif leads to the heic format, while svg and svgz stay two separate formats.
  const ExtensionCase cases[] = {
      {"a.webp", "webp"}, {"a.tga", "tga"},   {"a.svg", "svg"},   {"a.svgz", "svgz"},
      {"a.heic", "heic"}, {"a.heif", "heic"}, {"a.avif", "avif"}, {"a.jxl", "jxl"},
      {"A.WEBP", "webp"}, {"B.Heic", "heic"}, {"C.AVIF", "avif"}, {"/d.jxl/x.SVG", "svg"},
  };
  for (const ExtensionCase& c : cases) {
    const char* format = ReaderFormatOfFile(c.fileName);
    ASSERT_NE(format, nullptr) << c.fileName;
    EXPECT_STREQ(format, c.format) << c.fileName;
  }
  for (const char* name : {"a.hei", "a.heics", "a.jxl.txt", "a.svg2", "a.avifs"})
    EXPECT_EQ(ReaderFormatOfFile(name), nullptr) << name;
}

TEST(AddedPictureReaders, EachHasAPackageAndAnExtension) {
  for (const PictureReader& reader : AddedPictureReaders()) {
    EXPECT_FALSE(std::string(reader.package).empty()) << reader.format;
    // The format must map to itself: "x.heic" gives heic, but a reader listed as heif would fail,
    // since that extension gives heic.
    EXPECT_STREQ(ReaderFormatOfFile(std::string("x.") + reader.format), reader.format);
  }
}

TEST(MissingReaderNotes, NameEachMissingAddedReaderWithItsPackage) {
  // A Qt without its SVG plugin, and a libheif without an AV1 decoder.
  const std::vector<std::string> present = {"webp", "tga", "heic", "jxl"};
  // The vectors are compared element by element, so order counts too. Having heic does not silence
  // the note for avif, although both formats concern libheif.
  EXPECT_EQ(MissingReaderNotes(present, AddedPictureReaders()),
            (std::vector<std::string>{
                "picture-browser: no reader for svg pictures; the Debian package libqt6svg6 "
                "brings it",
                "picture-browser: no reader for svgz pictures; the Debian package libqt6svg6 "
                "brings it",
                "picture-browser: no reader for avif pictures; the Debian package libheif1 "
                "brings it"}));
}

TEST(MissingReaderNotes, NameEachMissingReaderOnceWithItsPackage) {
  const std::vector<std::string> all = {"bmp",  "xpm", "png",  "pbm", "pgm",  "ppm", "ico",
                                        "icns", "cur", "jpeg", "jpg", "tiff", "tif", "gif"};
  EXPECT_TRUE(MissingReaderNotes(all).empty());

  // Qt without the extra plugins package.
  std::vector<std::string> base;
  // Both spellings of tiff go, yet only one note is expected for them: three names removed, two
  // notes.
  for (const std::string& format : all)
    if (format != "icns" && format != "tiff" && format != "tif") base.push_back(format);
  EXPECT_EQ(
      MissingReaderNotes(base),
      (std::vector<std::string>{"picture-browser: no reader for icns pictures; the Debian package "
                                "qt6-image-formats-plugins brings it",
                                "picture-browser: no reader for tiff pictures; the Debian package "
                                "qt6-image-formats-plugins brings it"}));

  // This drops the last element, so gif has to stay at the end of the list above.
  const std::vector<std::string> withoutGif(all.begin(), all.end() - 1);
  EXPECT_EQ(MissingReaderNotes(withoutGif),
            (std::vector<std::string>{"picture-browser: no reader for gif pictures; the Debian "
                                      "package qt6-base (libqt6gui6) brings it"}));
}

}  // namespace
