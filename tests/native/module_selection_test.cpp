// Which modules the install manager lists for installation and removal,
// and what a tab's select-all rule does.
#include <gtest/gtest.h>

#include <string>

#include "admin/module_selection.h"
#include "core/module_info.h"

namespace corvale {
namespace {

TEST(ModuleSelection, StatusesThatCallForInstallation) {
  // The statuses from -1 to 11 are checked; only 1, 2, 4, 5, 6, 7 and 9 call for installation.
  for (int status = -1; status <= 11; ++status) {
    bool expected = status == 1 || status == 2 || status == 4 || status == 5 || status == 6 || status == 7 ||
                    status == 9;
    EXPECT_EQ(expected, NeedsInstallation(status)) << status;
  }
}

TEST(ModuleSelection, InstallCandidatesBySelectionAndModuleFilter) {
  struct Case {
    const char* name;
    bool must;
    const char* selection;
    const char* individual;
    bool kept;
  } cases[] = {
      {"Alpha", true, "M", "", true},
      {"Beta", false, "M", "", false},
      {"Beta", false, "M", "Beta", false},  // the selection wins over the module filter
      {"Alpha", true, "O", "", false},
      {"Beta", false, "O", "Alpha", true},
      {"Alpha", true, "A", "", true},
      {"Alpha", false, "A", "Alpha Beta", true},  // two names separated by a blank
      {"Beta", false, "A", "Alpha Beta", true},
      {"Gamma", false, "A", "Alpha Beta", false},
      {"Alp", false, "A", "Alpha", true},  // contained in a listed name
      {"alpha", false, "", "Alpha", false},  // case counts
  };
  for (const Case& c : cases) {
    ModuleInfo module;
    module.name = c.name;
    module.must = c.must;
    EXPECT_EQ(c.kept, KeepForInstall(module, c.selection, PrepareModuleFilter(c.individual)))
        << c.name << " " << c.selection << " [" << c.individual << "]";
  }
}

TEST(ModuleSelection, UninstallCandidatesSkipServicesAndProgramsAndFollowTheFilter) {
  struct Case {
    const char* name;
    const char* clsid;
    const char* individual;
    bool kept;
  } cases[] = {
      {"Control", "{C0A1B2C3-0000-4000-8000-000000000001}", "", true},
      {"Plugin", "application/x-corvale", "", true},
      {"Bridge", "PONTARA:corvale;bridge", "", true},
      {"Service", "APPLICATION:CorvaleSvc", "", false},
      {"Tool", "APPLICATION2:HKLM;Software\\X;Path", "", false},
      {"Control", "{C0A1B2C3-0000-4000-8000-000000000001}", "Plugin  Bridge", false},
      {"Plugin", "application/x-corvale", "Plugin  Bridge", true},
  };
  for (const Case& c : cases) {
    ModuleInfo module;
    module.name = c.name;
    module.clsid = c.clsid;
    EXPECT_EQ(c.kept, KeepForUninstall(module, PrepareModuleFilter(c.individual))) << c.name;
  }
}

TEST(ModuleSelection, FilterTurnsBlanksIntoCommas) {
  // Every blank becomes one comma, with nothing trimmed, so leading, doubled and trailing blanks
  // leave empty slots.
  EXPECT_EQ("a,b", PrepareModuleFilter("a b"));
  EXPECT_EQ(",a,,b,", PrepareModuleFilter(" a  b "));
  EXPECT_EQ("", PrepareModuleFilter(""));
}

TEST(ModuleSelection, SelectAllRules) {
  struct Case {
    const char* rule;
    int at_start_up;
    int later;
  } cases[] = {
      {"", kTickAll, kTickNothing},  // absent counts as 0
      {"0", kTickAll, kTickNothing},
      {"1", kUntickAll, kTickNothing},
      {"2", kTickAll, kTickAll},
      {"3", kUntickAll, kUntickAll},
      {"4", kTickNothing, kTickNothing},
      {"x", kTickAll, kTickNothing},  // atoi reads 0
      {"3abc", kUntickAll, kUntickAll},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.at_start_up, TickActionOfRule(c.rule, true)) << c.rule;
    EXPECT_EQ(c.later, TickActionOfRule(c.rule, false)) << c.rule;
  }
}

}  // namespace
}  // namespace corvale
