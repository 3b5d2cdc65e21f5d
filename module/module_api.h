// The module library's exported surface as its callers see it: the export
// names and their signatures. Exports use the stdcall convention and are
// exported under their plain names.
#ifndef CORVALE_MODULE_MODULE_API_H
#define CORVALE_MODULE_MODULE_API_H

#if defined(_WIN32)
#define CORVALE_CALL __stdcall
#else
#define CORVALE_CALL
#endif

extern "C" {
typedef int(CORVALE_CALL* SetPropertyFn)(const char* name, const char* value);
typedef int(CORVALE_CALL* TextResultFn)(char** buffer, int* length);  // GetSerial, status lists
typedef int(CORVALE_CALL* CheckStatusFn)();
typedef int(CORVALE_CALL* InstallFn)(const char* module_list);        // ProcInstall*
typedef int(CORVALE_CALL* MemFreeFn)(void* buffer);        // always 0
}

// Library export return codes.
enum ModuleResult {
  kModuleOk = 0,
  kSetPropertyInvalidParam = 1,
  kSetPropertyDomainHashFailed = 2,
  kCheckStatusNoServerVersion = 3,
  kCheckStatusNotComparable = 4,
  kCheckStatusOlder = 5,
  kCheckStatusNewer = 6,
  kSerialNoSiteId = 7,
  kSerialNotHandedOut = 8,
  kStatusListMissingProperty = 9,
  kStatusListBuildFailed = 10,
  kStatusListNotHandedOut = 11,
  kInstallNotStarted = 12,
};

#endif
