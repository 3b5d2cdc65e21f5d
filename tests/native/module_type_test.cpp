/*
 * Checks how a module identifier splits into a type name, a lookup key and a ModuleType value,
 * read both from a raw string and from a ModuleInfo record.
 */
#include "core/module_type.h"

#include <gtest/gtest.h>

namespace corvale {
namespace {

TEST(ModuleType, TypeAndKeyFromIdentifier) {
  const struct {
    const char* clsid;
    const char* type;
    const char* key;
    ModuleType value;
  } cases[] = {
      {"{11111111-2222-3333-4444-555555555555}", "ACTIVEX",
       "{11111111-2222-3333-4444-555555555555}", kActiveXModule},
      {"{11111111-2222-3333-4444-555555555555}-tail", "ACTIVEX",
       "{11111111-2222-3333-4444-555555555555}-tail", kActiveXModule},
      {"{11111111-2222-3333-4444-5555555555}", "NPAPI",  // too short
       "{11111111-2222-3333-4444-5555555555}", kNpapiModule},
      {"{11111111222223333444455555555555555555}", "NPAPI",  // no dashes
       "{11111111222223333444455555555555555555}", kNpapiModule},
      {"(11111111-2222-3333-4444-555555555555)", "NPAPI",
       "(11111111-2222-3333-4444-555555555555)", kNpapiModule},
      {"application/x-corvale-guard", "NPAPI", "application/x-corvale-guard", kNpapiModule},
      {"npapi:application/x-guard", "NPAPI", "application/x-guard", kNpapiModule},
      {"ActiveX:{11111111-2222-3333-4444-555555555555}", "ACTIVEX",
       "{11111111-2222-3333-4444-555555555555}", kActiveXModule},
      {"PONTARA:corvale;GuardModule", "PONTARA", "corvale;GuardModule", kPontaraModule},
      {"APPLICATION:GuardSvc", "APPLICATION", "GuardSvc", kApplicationModule},
      {"application2:HKLM;Software\\Guard;Path", "APPLICATION2", "HKLM;Software\\Guard;Path",
       kApplication2Module},
      {"FOO:bar", "UNKNOWN", "bar", kUnknownModule},
      {"UNKNOWN:bar", "UNKNOWN", "bar", kUnknownModule},
      {" ACTIVEX:x", "UNKNOWN", "x", kUnknownModule},
      {"ACTIVEX:", "ACTIVEX", "", kActiveXModule},
      {":", "UNKNOWN", "", kUnknownModule},
      // More than one ':' makes the identifier bare, drive letters included.
      {"APPLICATION2:LOCAL;C:\\Guard\\guard.exe", "NPAPI",
       "APPLICATION2:LOCAL;C:\\Guard\\guard.exe", kNpapiModule},
      {"", "NPAPI", "", kNpapiModule},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.type, ModuleTypeName(c.clsid)) << c.clsid;
    EXPECT_EQ(c.key, ModuleKey(c.clsid)) << c.clsid;
    EXPECT_EQ(c.value, ModuleTypeOf(c.clsid)) << c.clsid;
  }
}

TEST(ModuleType, ReadsTheRecordIdentifier) {
  // The ModuleInfo forms read the record's clsid and give the same results as the string forms.
  ModuleInfo module;
  module.clsid = "APPLICATION:GuardSvc";
  EXPECT_EQ("APPLICATION", ModuleTypeName(module));
  EXPECT_EQ("GuardSvc", ModuleKey(module));
  EXPECT_EQ(kApplicationModule, ModuleTypeOf(module));
}

}  // namespace
}  // namespace corvale
