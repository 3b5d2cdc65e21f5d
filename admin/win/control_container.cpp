/*
 * Sets up OLE for the dialog thread when a ControlContainer is made, and keeps one process-wide
 * EmptyDispatch that hosted pages see as their external object. The first container creates that
 * object, and a container's destructor releases it and clears the pointer. ExternalDispatch hands
 * out the pointer without adding a reference, so a caller that keeps it must AddRef it itself.
 */
#include "admin/win/control_container.h"

#include <ole2.h>

#include <new>

namespace corvale {

namespace {

// Pages shown inside the dialog may call window.external; they find no
// members there instead of a script error about a missing object.
class EmptyDispatch : public IDispatch {
 public:
  // Starts at one reference, the one the global pointer holds; the container's Release drops it to
  // zero and frees the object.
  EmptyDispatch() : references_(1) {}
  virtual ~EmptyDispatch() {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == NULL) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *out = NULL;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references_)); }
  // Interlocked, so references taken on other threads still count; at zero the object deletes
  // itself, and no caller may touch it after its last Release.
  ULONG STDMETHODCALLTYPE Release() override {
    LONG left = InterlockedDecrement(&references_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (count == NULL) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info != NULL) *info = NULL;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT count, LCID, DISPID* ids) override {
    // Every name asked for is marked unknown, so a script call to any member of external fails as
    // not found rather than as a missing object.
    for (UINT i = 0; ids != NULL && i < count; ++i) ids[i] = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }

 private:
  LONG references_;
};

IDispatch* g_external = NULL;

}  // namespace

ControlContainer::ControlContainer() : ole_ready_(SUCCEEDED(OleInitialize(NULL))) {
  // With nothrow, a failed allocation leaves the pointer null, pages then see no external object,
  // and the container still works; an existing object is reused.
  if (g_external == NULL) g_external = new (std::nothrow) EmptyDispatch();
}

ControlContainer::~ControlContainer() {
  if (g_external != NULL) {
    g_external->Release();
    g_external = NULL;
  }
  // Only a successful OleInitialize is balanced; a failed one must not be undone.
  if (ole_ready_) OleUninitialize();
}

IDispatch* ExternalDispatch() { return g_external; }

}  // namespace corvale
