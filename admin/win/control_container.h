// What the dialog's hosted browser controls need from the process: OLE on
// the dialog thread and one process-wide object that answers for the
// page's "external" object. Lives for the whole start-up routine.
#ifndef CORVALE_ADMIN_WIN_CONTROL_CONTAINER_H
#define CORVALE_ADMIN_WIN_CONTROL_CONTAINER_H

#include <windows.h>
#include <oaidl.h>

namespace corvale {

class ControlContainer {
 public:
  ControlContainer();
  ~ControlContainer();
  ControlContainer(const ControlContainer&) = delete;
  ControlContainer& operator=(const ControlContainer&) = delete;

  bool Ready() const { return ole_ready_; }

 private:
  bool ole_ready_;
};

// The process-wide "external" object; null outside a ControlContainer's
// lifetime. Not add-ref'ed for the caller.
IDispatch* ExternalDispatch();

}  // namespace corvale

#endif
