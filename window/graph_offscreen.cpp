// The off-screen platform: pages in memory, keys from a script, and a PNG of
// the shown page at every wait point.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "window/graph_platform.h"
#include "window/key_script.h"
#include "window/png_file.h"

namespace {

class OffscreenPlatform : public GraphPlatform {
 public:
  explicit OffscreenPlatform(GraphShared& shared) : shared_(shared) {}

  bool Open(const char*) override {
    const char* keys = std::getenv("GRAPHWINDOW_KEYS");
    std::vector<KeyScriptEntry> entries;
    std::string error;
    if (keys && !ParseKeyScript(keys, &entries, &error)) FailGraphSetup("GRAPHWINDOW_KEYS", error);
    script_ = KeyScript(std::move(entries));

    const char* folder = std::getenv("GRAPHWINDOW_SNAPSHOTS");
    snapshots_ = folder ? folder : "";
    if (!snapshots_.empty()) {
      struct stat info;
      if (stat(snapshots_.c_str(), &info) != 0 && mkdir(snapshots_.c_str(), 0777) != 0)
        FailGraphSetup("GRAPHWINDOW_SNAPSHOTS",
                       "cannot make the folder \"" + snapshots_ + "\": " + std::strerror(errno));
      if (stat(snapshots_.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        FailGraphSetup("GRAPHWINDOW_SNAPSHOTS", "\"" + snapshots_ + "\" is not a folder");
    }
    return true;
  }

  void Close() override {}
  bool LocksPages() const override { return false; }
  void PageChanged() override {}
  void WaitForKey() override { WaitPoint(); }
  void SpinWaitPoint() override { WaitPoint(); }

 private:
  // A wait point: the picture the window would show goes to the next
  // snapshot, then the script's next entry is queued; a used-up script ends
  // the run with status 3.
  void WaitPoint() {
    ++waitPoints_;
    if (!snapshots_.empty()) {
      char name[32];
      std::snprintf(name, sizeof name, "/%04ld.png", waitPoints_);
      static std::vector<uint8_t> rgb(kPageWidth * kPageHeight * 3);
      ShownPageToRgb(shared_, rgb.data());
      const std::string path = snapshots_ + name;
      if (!WritePngFile(path.c_str(), rgb.data(), kPageWidth, kPageHeight))
        FailGraphSetup("GRAPHWINDOW_SNAPSHOTS", "cannot write \"" + path + "\"");
    }
    int byte;
    if (!script_.Next(&byte)) std::exit(3);
    if (byte >= 0) shared_.keys.PushKey(static_cast<uint8_t>(byte));
  }

  GraphShared& shared_;
  KeyScript script_;
  std::string snapshots_;
  long waitPoints_ = 0;
};

}  // namespace

std::unique_ptr<GraphPlatform> MakeOffscreenPlatform(GraphShared& shared) {
  return std::make_unique<OffscreenPlatform>(shared);
}
