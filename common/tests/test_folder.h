// A fresh folder for one test, removed with everything in it afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

class FolderTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "file-dialog-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // An empty file at a path inside the folder, with the folders it needs.
  std::string MakeFile(const std::string& relative) {
    const std::filesystem::path path = std::filesystem::path(folder_) / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream{path};
    return path.string();
  }

  // A path inside the folder, `length` bytes long in all, that ends in
  // `ending`; made of two folder levels so that no one name passes 255.
  std::string PathOfLength(size_t length, const std::string& ending) {
    const std::string start = folder_ + "/" + std::string(120, 'd') + "/";
    const size_t rest = length - start.size() - ending.size();
    return start + std::string(rest / 2, 'e') + "/" + std::string(rest - rest / 2 - 1, 'f') +
           ending;
  }

  std::string folder_;
};
