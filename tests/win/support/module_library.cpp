/*
 * Loads Corvale.dll from the binary folder and calls its exports by name. CallText presets the
 * buffer pointer to the address of a local sentinel, so it can tell whether the export wrote one.
 * Any text handed back is copied and then released with the library's MemFree.
 */
#include "tests/win/support/module_library.h"

#include "tests/win/support/test_paths.h"

namespace corvale {
namespace test_support {

namespace {
// Only this array's address matters: it tells whether the export replaced the buffer pointer.
char kUntouched[] = "untouched";
}

ModuleLibrary::ModuleLibrary() : module_(LoadLibraryA((BinaryDirectory() + "\\Corvale.dll").c_str())) {}

int ModuleLibrary::SetProperty(const char* name, const char* value) const {
  return Export<SetPropertyFn>("SetProperty")(name, value);
}

int ModuleLibrary::CallText(const char* name, std::string* text, int* length, bool* buffer_touched) const {
  char* buffer = kUntouched;
  *length = -1;
  int result = Export<TextResultFn>(name)(&buffer, length);
  *buffer_touched = buffer != kUntouched;
  text->clear();
  // A touched pointer set to NULL gives empty text and nothing to free.
  if (*buffer_touched && buffer != NULL) {
    text->assign(buffer);
    Export<MemFreeFn>("MemFree")(buffer);
  }
  return result;
}

std::vector<SeenBox> WaitForBoxes(MessageBoxWatcher* watcher, size_t count) {
  // Polls every 10 ms, at most 200 times, and returns what was seen even when that is fewer than
  // count.
  for (int i = 0; i < 200 && watcher->Seen().size() < count; ++i) Sleep(10);
  return watcher->Seen();
}

}  // namespace test_support
}  // namespace corvale
