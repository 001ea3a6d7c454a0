#include "window/viewer_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <string>

namespace {

// The program's own folder, where /proc/self/exe points.
std::string ProgramFolder() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return ".";
  const std::string program(path, length);
  const size_t slash = program.rfind('/');
  return slash == std::string::npos ? "." : program.substr(0, slash);
}

}  // namespace

void* ViewerModuleEntry(const char* fileName, const char* entryName, const char** error) {
  const std::string path = ProgramFolder() + "/" VIEWERS_MODULE_DIR "/" + fileName;
  // RTLD_NOW: a module that cannot be linked fails here, not at its first
  // call. It stays loaded for the rest of the run.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  void* entry = module ? dlsym(module, entryName) : nullptr;
  if (!entry) *error = dlerror();
  return entry;
}
