// The modules are found beside the programs, in the build tree as installed.
#include "window/viewer_module.h"

#include <gtest/gtest.h>

#include <string>

TEST(ViewerModule, FindsTheWindowModuleAndNamesWhatIsMissing) {
  const char* error = nullptr;
  EXPECT_NE(ViewerModuleEntry("graph-screen.so", "MakeGraphScreenPlatform", &error), nullptr);
  EXPECT_NE(ViewerModuleEntry("file-dialog-qt.so", "AskWithQtFileDialog", &error), nullptr);
  EXPECT_NE(ViewerModuleEntry("graph-text.so", "GraphTextEntry", &error), nullptr);

  // A failed look-up returns null and explains itself through error, which must name the module
  // that wasn't found.
  EXPECT_EQ(ViewerModuleEntry("no-such-module.so", "MakeGraphScreenPlatform", &error), nullptr);
  ASSERT_NE(error, nullptr);
  EXPECT_NE(std::string(error).find("no-such-module.so"), std::string::npos) << error;

  // Cleared so that the message checked next can't be left over from the failure above. This time
  // the module exists, and the message must name the entry.
  error = nullptr;
  EXPECT_EQ(ViewerModuleEntry("graph-screen.so", "NoSuchEntry", &error), nullptr);
  ASSERT_NE(error, nullptr);
  EXPECT_NE(std::string(error).find("NoSuchEntry"), std::string::npos) << error;
}
