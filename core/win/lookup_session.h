// What one status list (or one evaluation of the install manager's list)
// would otherwise ask the system for again and again: the same registry
// values, the same files' version resources, the process list, and each
// module's installed copy, located once for its status and once more for
// the version the list shows. Under Wine every registry open, file load and
// process query is a round trip to the Wine server, and a 200-module list
// made thousands of them.
//
// A LookupSession lives on the stack around one list; while it does, the
// lookups on its thread keep their answers in it, so within one list each
// question goes to the system once and every module sees the same machine.
// A write to the registry through our own functions forgets what was kept.
// Without a session (every other caller) nothing is kept.
#ifndef CORVALE_CORE_WIN_LOOKUP_SESSION_H
#define CORVALE_CORE_WIN_LOOKUP_SESSION_H

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/win/registry_condition.h"

namespace corvale {

class LookupSession {
 public:
  LookupSession();
  ~LookupSession();
  LookupSession(const LookupSession&) = delete;
  LookupSession& operator=(const LookupSession&) = delete;

  // The innermost session of this thread, or null.
  static LookupSession* Current();

  // Registry answers by a key naming the question (see registry.cpp).
  std::map<std::string, std::string> registry_texts;
  std::map<std::string, std::vector<std::string> > registry_subkeys;
  // A file's whole version block by its path; an empty block when the file
  // has none.
  std::map<std::string, std::vector<unsigned char> > version_blocks;
  // Lower-case image names of the processes, taken at the first question.
  bool processes_taken = false;
  bool processes_listed = false;  // EnumProcesses succeeded
  std::vector<std::string> process_images;
  // GetDriveTypeW answers by lower-case drive letter.
  std::map<char, unsigned> drive_types;
  // Located modules by a key naming the module and the item read.
  std::map<std::string, LocatedFile> located;

  // Forgets the registry answers (after a write).
  void ForgetRegistry();

 private:
  LookupSession* previous_;
};

}  // namespace corvale

#endif
