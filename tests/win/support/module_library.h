// The real Corvale.dll loaded beside the test, with its exports by name.
#ifndef CORVALE_TESTS_WIN_SUPPORT_MODULE_LIBRARY_H
#define CORVALE_TESTS_WIN_SUPPORT_MODULE_LIBRARY_H

#include <windows.h>

#include <string>
#include <vector>

#include "core/win/scoped_handles.h"
#include "module/module_api.h"
#include "tests/win/support/message_box_watcher.h"

namespace corvale {
namespace test_support {

class ModuleLibrary {
 public:
  ModuleLibrary();
  bool Loaded() const { return module_.Valid(); }
  template <typename Fn>
  Fn Export(const char* name) const {
    return reinterpret_cast<Fn>(GetProcAddress(module_.Get(), name));
  }
  int SetProperty(const char* name, const char* value) const;
  // Calls a text export; `text` receives the handed-out text (released with
  // MemFree), `length` its reported length (-1 when untouched).
  int CallText(const char* name, std::string* text, int* length, bool* buffer_touched) const;

 private:
  ScopedLibrary module_;
};

// Waits (up to two seconds) until the watcher has seen `count` boxes.
std::vector<SeenBox> WaitForBoxes(MessageBoxWatcher* watcher, size_t count);

}  // namespace test_support
}  // namespace corvale

#endif
