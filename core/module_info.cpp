/*
 * Allocates and frees ModuleInfo records, and walks the singly linked next chain with a loop to
 * free or count it.
 */
#include "core/module_info.h"

#include <new>

namespace corvale {

ModuleInfo* CreateModuleInfo() {
  // The nothrow form turns memory exhaustion into nullptr instead of an exception.
  return new (std::nothrow) ModuleInfo();
}

void DestroyModuleInfo(ModuleInfo* record) {
  delete record;
}

void FreeModuleChain(ModuleInfo* head) {
  while (head != nullptr) {
    // next is read before the delete, because it cannot be read after.
    ModuleInfo* following = head->next;
    delete head;
    head = following;
  }
}

std::size_t CountModuleChain(const ModuleInfo* head) {
  std::size_t count = 0;
  for (; head != nullptr; head = head->next) ++count;
  return count;
}

}  // namespace corvale
