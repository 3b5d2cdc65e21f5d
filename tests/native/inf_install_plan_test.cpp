// Reading a package's INF text into the installer's plan, the names taken
// from packages and URLs, and the bridge list rebuild.
#include "admin/inf_install_plan.h"

#include <gtest/gtest.h>

#include <string>

#include "admin/bridge_list.h"
#include "admin/inf_document.h"
#include "admin/package_name.h"

namespace corvale {
namespace {

// The text mixes CRLF and LF line ends and holds an entry before any header, padded names and
// values, a repeated header in other case and spacing, a bare name with no '=', a comment line, an
// empty value and a value that holds '='.
TEST(ParseInfText, SectionsEntriesAndProfileRules) {
  const std::string text =
      "\xEF\xBB\xBF; leading comment\r\n"
      "orphan=before any section\r\n"
      "[Version]\r\n"
      "  Signature = \"$CHICAGO$\"  \r\n"
      "AdvancedINF=2.0\r\n"
      "\r\n"
      "[Add.Code]\n"
      "ctl.ocx=ctl.ocx\n"
      "[ version ]\n"
      "Extra\n"
      "[ctl.ocx]\n"
      "file-win32-x86=thiscab\n"
      "\tclsid = {1} \n"
      "; comment=not an entry\n"
      "empty=\n"
      "eq=a=b";
  InfDocument document = ParseInfText(text);
  // "[ version ]" adds no fourth section, because header names are trimmed and compared without
  // case, so the count stays at Version, Add.Code and ctl.ocx in the order they first appear.
  ASSERT_EQ(3u, document.Sections().size());
  EXPECT_EQ("Version", document.Sections()[0].name);
  EXPECT_EQ("Add.Code", document.Sections()[1].name);
  EXPECT_EQ("ctl.ocx", document.Sections()[2].name);

  // A repeated header adds to the first section of that name.
  const InfSection* version = document.Find("VERSION");
  ASSERT_NE(nullptr, version);
  // Version holds Signature and AdvancedINF from its first header, then "Extra" from the repeated
  // header, appended after them.
  ASSERT_EQ(3u, version->entries.size());
  EXPECT_EQ("Extra", version->entries[2].name);
  // A line with no '=' becomes an entry whose trimmed text is the name and whose value is empty.
  EXPECT_EQ("", version->entries[2].value);

  // Section and key lookups ignore case, and the quotes around $CHICAGO$ are removed along with
  // the blanks outside them.
  EXPECT_EQ("$CHICAGO$", document.Value("version", "signature"));
  EXPECT_EQ("{1}", document.Value("CTL.OCX", "CLSID"));
  // Only the first '=' splits name from value, so "eq=a=b" keeps "a=b" as its value.
  EXPECT_EQ("a=b", document.Value("ctl.ocx", "eq"));
  // A line starting with ';' is a comment and not an entry named "; comment", so Value finds
  // nothing and returns empty.
  EXPECT_EQ("", document.Value("ctl.ocx", "; comment"));
  // The four entries are file-win32-x86, clsid, empty and eq; "empty=" counts as an entry with an
  // empty value, and the comment line does not count.
  EXPECT_EQ(4u, document.Find("ctl.ocx")->entries.size());
  // Entries before the first header belong to no section, and no section is made for them.
  EXPECT_EQ(nullptr, document.Find("orphan"));
}

// Each malformed text goes through parsing and planning, and the command of every planned hook is
// expanded; no expanded command may keep a run of three quotes, even for a value made of thousands
// of quotes.
TEST(ParseInfText, MalformedTextGivesADocument) {
  // The embedded-NUL case is built with an explicit length (sizeof minus the terminator), so the
  // NUL bytes reach the parser instead of ending the string early.
  const std::string cases[] = {
      std::string(),
      "[",
      "]",
      "[]\n=\n==\n",
      "[unterminated\nkey=value",
      "[a]\n\"\n\"\"\n=\"\n",
      std::string("[a\0b]\nk\0=v\0\n", sizeof("[a\0b]\nk\0=v\0\n") - 1),
      std::string(5000, '['),
      std::string(5000, '\n'),
      "[Setup Hooks]\nh=h\n[h]\nrun=" + std::string(4000, '"'),
      "\r\r\r[x]\r\r\nk=v\r",
  };
  for (const std::string& text : cases) {
    InfDocument document = ParseInfText(text);
    InfInstallPlan plan = PlanInfInstall(document);
    for (const InfEntry& hook : plan.hooks) {
      // The hook's "run" value comes from the section that EntrySection gives for it, and "E" and
      // "O" stand in for the extract and object folders.
      std::string command = ExpandHookCommand(document.Value(EntrySection(hook), "run"), "E", "O");
      EXPECT_EQ(std::string::npos, command.find("\"\"\""));
    }
  }
  // An unclosed header still opens a section named by the rest of its line, so the next key lands
  // in that section.
  InfDocument unterminated = ParseInfText("[unterminated\nkey=value");
  ASSERT_EQ(1u, unterminated.Sections().size());
  EXPECT_EQ("value", unterminated.Value("unterminated", "key"));
}

// Each case gives an INF text, the expected default_install flag, and the expected counts of hook
// and Add.Code entries.
TEST(PlanInfInstall, DefaultInstallOrHooksAndAddCode) {
  struct Case {
    const char* text;
    bool default_install;
    size_t hooks;
    size_t add_code;
  };
  // AdvancedINF is read as a leading number: 1.9 and "junk" (read as 0) both fall back to the
  // default install with nothing collected. Without [Version], the Add.Code after [defaultinstall]
  // is not counted, a text with only Add.Code is planned as advanced, and empty text gives
  // nothing.
  const Case cases[] = {
      // Without "AdvancedINF" 2.0 the platform installer runs the INF.
      {"[Version]\nSignature=$CHICAGO$\n[DefaultInstall]\nAddReg=r\n", true, 0, 0},
      {"[Version]\nAdvancedINF=1.9\n[Add.Code]\na.ocx=a.ocx\n", true, 0, 0},
      {"[Version]\nAdvancedINF=junk\n[Add.Code]\na.ocx=a.ocx\n", true, 0, 0},
      // 2.0 and later: hooks and Add.Code, in file order, other sections ignored.
      {"[Version]\nAdvancedINF=2.0\n[Add.Code]\na.ocx=a.ocx\nb.dll=b.dll\n[Setup Hooks]\nh=h\n[h]\nrun=x\n", false, 1, 2},
      {"[version]\nadvancedinf= 2.5\n[setup hooks]\nh1=h1\nh2=h2\n", false, 2, 0},
      // No [Version]: the first default-install section decides; what came
      // before it was already collected.
      {"[Setup Hooks]\nh=h\n[defaultinstall]\n[Add.Code]\na.ocx=a.ocx\n", true, 1, 0},
      {"[Add.Code]\na.ocx=a.ocx\n", false, 0, 1},
      {"", false, 0, 0},
  };
  // The INF text is streamed into each failure message, so a failing case shows which text it was.
  for (const Case& c : cases) {
    InfInstallPlan plan = PlanInfInstall(ParseInfText(c.text));
    EXPECT_EQ(c.default_install, plan.default_install) << c.text;
    EXPECT_EQ(c.hooks, plan.hooks.size()) << c.text;
    EXPECT_EQ(c.add_code, plan.add_code.size()) << c.text;
  }
}

TEST(PlanInfInstall, ValuesAreCutToTheProfileBuffer) {
  // The hook value is 600 characters, longer than the profile buffer holds.
  std::string text = "[Version]\nAdvancedINF=2.0\n[Setup Hooks]\nh=" + std::string(600, 'x') + "\n";
  InfInstallPlan plan = PlanInfInstall(ParseInfText(text));
  ASSERT_EQ(1u, plan.hooks.size());
  // The value is cut to one character less than kInfValueCapacity.
  EXPECT_EQ(kInfValueCapacity - 1, plan.hooks[0].value.size());
}

// LeadingNumber skips leading blanks, reads a number up to the first character that cannot
// continue it, and gives 0 when the text does not start with one. 1.99999 stays below 2.0 and is
// not rounded up, and 400 nines give a huge value.
TEST(LeadingNumber, VersionTexts) {
  EXPECT_DOUBLE_EQ(2.0, LeadingNumber("2.0"));
  EXPECT_DOUBLE_EQ(2.0, LeadingNumber("2"));
  EXPECT_DOUBLE_EQ(1.5, LeadingNumber(" 1.5x"));
  EXPECT_DOUBLE_EQ(0.0, LeadingNumber(""));
  EXPECT_DOUBLE_EQ(0.0, LeadingNumber("v2"));
  EXPECT_LT(LeadingNumber("1.99999"), 2.0);
  EXPECT_GT(LeadingNumber(std::string(400, '9')), 2.0);
}

TEST(ExpandHookCommand, QuotesAndFolders) {
  // Each tripled quote around %EXTRACT_DIR% collapses to a single quote, and the two placeholders
  // are replaced by the second and third arguments as given. The folder with blanks stays whole
  // because of the template's own quotes around %OBJECT_DIR%.
  EXPECT_EQ("\"C:\\x\\setup.exe\" /o \"C:\\W\\Downloaded Program Files\"",
            ExpandHookCommand("\"\"\"%EXTRACT_DIR%\\setup.exe\"\"\" /o \"%OBJECT_DIR%\"", "C:\\x",
                              "C:\\W\\Downloaded Program Files"));
  // Five quotes collapse in two rounds.
  EXPECT_EQ("\"a", ExpandHookCommand("\"\"\"\"\"a", "", ""));
  // Placeholders are matched with case, so a lowercase %extract_dir% is left as written.
  EXPECT_EQ("%extract_dir%", ExpandHookCommand("%extract_dir%", "X", "Y"));
}

// ctl.ocx points to its own section. rt.dll has an empty value, so its fields come from the
// section named like the file, [rt.dll]. missing.dll points to a section that does not exist.
TEST(ReadAddCodeEntry, FieldsFromTheFileSection) {
  InfDocument document = ParseInfText(
      "[Add.Code]\nctl.ocx=ctl_section\nrt.dll=\nmissing.dll=nowhere\n"
      "[ctl_section]\nFileVersion=1,0,0,2\nfile-win32-x86=thiscab\nfile-other=http://x/y\n"
      "clsid={C}\nDestDir=11\nRegisterServer=YES\nhook=h\n"
      "[rt.dll]\nfile=http://127.0.0.1/rt.dll\nregisterserver=no\n");
  InfInstallPlan plan = PlanInfInstall(document);
  // All three Add.Code entries are planned, including the one whose section is missing.
  ASSERT_EQ(3u, plan.add_code.size());

  AddCodeEntry control = ReadAddCodeEntry(document, plan.add_code[0]);
  EXPECT_EQ("ctl.ocx", control.file_name);
  EXPECT_EQ("1,0,0,2", control.file_version);
  // Here the source is taken from file-win32-x86, not from file-other.
  EXPECT_EQ("thiscab", control.source);
  EXPECT_EQ("{C}", control.clsid);
  EXPECT_EQ("11", control.dest_dir);
  // RegisterServer "YES" reads as true here, and "no" reads as false below.
  EXPECT_TRUE(control.register_server);
  EXPECT_EQ("h", control.hook);
  EXPECT_EQ(kSourceThisCab, AddCodeSource(control));
  // DestDir 11 selects the system folder.
  EXPECT_EQ(kFolderSystem, AddCodeDestination(control));

  AddCodeEntry runtime = ReadAddCodeEntry(document, plan.add_code[1]);
  // For rt.dll the plain "file" key supplies the source.
  EXPECT_EQ("http://127.0.0.1/rt.dll", runtime.source);
  EXPECT_FALSE(runtime.register_server);
  EXPECT_EQ(kSourceHttp, AddCodeSource(runtime));

  AddCodeEntry missing = ReadAddCodeEntry(document, plan.add_code[2]);
  EXPECT_EQ("missing.dll", missing.file_name);
  // With no section found, only the file name from the Add.Code entry is filled in, and the source
  // is classed as unknown.
  EXPECT_EQ(kSourceUnknown, AddCodeSource(missing));
}

// "Hash" is the only thing that vouches for a file fetched over plain http.
TEST(AddCodeDigest, SixtyFourHexDigitsOrNothing) {
  // The digest is sixty-four lowercase hex digits; the cases vary its case, padding, length,
  // characters and prefix.
  const std::string digest = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
  const struct {
    std::string value;
    std::string expected;
  } cases[] = {
      {digest, digest},
      {"9F86D081884C7D659A2FEAA0C55AD015A3BF4F1B2B0B822CD15D6C15B0F00A08", digest},
      {"  " + digest + " ", digest},
      {"", ""},
      {digest.substr(1), ""},
      {digest + "0", ""},
      {digest.substr(0, 63) + "g", ""},
      {"sha256:" + digest.substr(7), ""},
  };
  for (const auto& c : cases) {
    // Each value is placed as the Hash key of a file section whose source is plain http. Upper
    // case comes back lowered and blanks around the value are trimmed. Anything other than exactly
    // 64 hex digits gives an empty digest: 63 or 65 digits, a 'g', or a "sha256:" prefix.
    InfDocument document = ParseInfText("[Add.Code]\nf.dll=s\n[s]\nfile=http://h/f.dll\nHash=" + c.value + "\n");
    InfInstallPlan plan = PlanInfInstall(document);
    ASSERT_EQ(1u, plan.add_code.size());
    EXPECT_EQ(c.expected, AddCodeDigest(ReadAddCodeEntry(document, plan.add_code[0]))) << c.value;
  }
}

// DestDir 10 selects the Windows folder and 11 the system folder; any other DestDir, or none,
// selects the cache. The exception is MFC42.DLL, msvcrt.dll and olepro32.dll, which go to the
// system folder when DestDir is empty. An explicit DestDir still wins over those names, as
// msvcrt.dll with 10 shows.
TEST(AddCodeDestination, DestDirFirstThenRuntimeThenCache) {
  struct Case {
    const char* file;
    const char* dest;
    int folder;
  };
  const Case cases[] = {
      {"a.ocx", "10", kFolderWindows}, {"a.ocx", "11", kFolderSystem}, {"a.ocx", "", kFolderCache},
      {"a.ocx", "12", kFolderCache},   {"MFC42.DLL", "", kFolderSystem}, {"msvcrt.dll", "", kFolderSystem},
      {"olepro32.dll", "", kFolderSystem}, {"msvcrt.dll", "10", kFolderWindows},
  };
  for (const Case& c : cases) {
    AddCodeEntry entry;
    entry.file_name = c.file;
    entry.dest_dir = c.dest;
    EXPECT_EQ(c.folder, AddCodeDestination(entry)) << c.file << " " << c.dest;
  }
}

// Versions compare as numbers piece by piece: a package never puts an older
// file over a newer one, and a version that does not read keeps the file.
TEST(ShouldReplaceFile, VersionsCompareAsNumbers) {
  struct Case {
    const char* existing;
    const char* declared;
    FileReplaceDecision decision;
  };
  // Version pieces are separated by commas or dots, may have blanks around them, and shorter
  // versions compare as if padded ("2" beats 1,0,0,0; "1,9" loses to 2,0,0,0). An empty existing
  // version always means replace. A declared version that is empty, a word, or has a non-digit
  // piece, a fifth piece, an empty piece, a sign or a piece too large keeps the file.
  const Case cases[] = {
      {"10,0,0,1", "9,0,0,1", kKeepExistingSameOrNewer},  // text order would say replace
      {"9,0,0,1", "10,0,0,1", kReplaceDeclaredNewer},
      {"1,0,0,9", "1,0,0,10", kReplaceDeclaredNewer},
      {"1,0,0,1", "1,0,0,2", kReplaceDeclaredNewer},
      {"1,0,0,2", "1,0,0,2", kKeepExistingSameOrNewer},
      {"1,0,0,2", "1.0.0.2", kKeepExistingSameOrNewer},
      {"1,0,0,2", "1, 0, 0, 3", kReplaceDeclaredNewer},
      {"1,0,0,0", "2", kReplaceDeclaredNewer},
      {"2,0,0,0", "1,9", kKeepExistingSameOrNewer},
      {"", "1,0,0,0", kReplaceNoExistingVersion},  // missing, or no version resource
      {"", "", kReplaceNoExistingVersion},
      {"1,0,0,0", "", kKeepDeclaredUnreadable},
      {"1,0,0,0", "latest", kKeepDeclaredUnreadable},
      {"1,0,0,0", "2,0,x,1", kKeepDeclaredUnreadable},
      {"1,0,0,0", "2,0,0,1,5", kKeepDeclaredUnreadable},
      {"1,0,0,0", "2,,0,1", kKeepDeclaredUnreadable},
      {"1,0,0,0", "-2,0,0,1", kKeepDeclaredUnreadable},
      {"1,0,0,0", "99999999999,0,0,1", kKeepDeclaredUnreadable},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.decision, DecideFileReplace(c.existing, c.declared)) << c.existing << " / " << c.declared;
    // ShouldReplaceFile must agree with DecideFileReplace: it is true only for the two replace
    // decisions.
    bool replace = c.decision == kReplaceNoExistingVersion || c.decision == kReplaceDeclaredNewer;
    EXPECT_EQ(replace, ShouldReplaceFile(c.existing, c.declared)) << c.existing << " / " << c.declared;
  }
}

TEST(PackageNames, FileNameAndKind) {
  struct Case {
    const char* url;
    const char* name;
    const char* kind;
  };
  // PackageFileName takes the last path piece before any '?' or '#', so the slash inside the query
  // of the Pack.Cab URL is not used. PackageKind upper-cases the text after the last dot, or gives
  // empty when there is none. Refused names come back empty, and so does their kind.
  const Case cases[] = {
      {"http://h/p/setup.exe", "setup.exe", "EXE"},
      {"http://h/p/Pack.Cab?x=1/y.exe#f", "Pack.Cab", "CAB"},
      {"http://h/p/readme", "readme", ""},
      {"http://h/p/data.zip", "data.zip", "ZIP"},
      {"http://h/p/", "", ""},
      {"http://h/p/..", "", ""},
      {"http://h/p/a\\..\\b.exe", "", ""},
      {"http://h/p/c:x.exe", "", ""},
      // Windows would drop the trailing dots and blanks: the folder itself,
      // its parent, or another file than the one checked.
      {"http://h/p/...", "", ""},
      {"http://h/p/.. ", "", ""},
      {"http://h/p/setup.exe.", "", ""},
      {"", "", ""},
      // Device names and names Windows would shorten name no file of their own.
      {"http://h/p/NUL", "", ""},
      {"http://h/p/nul.cab", "", ""},
      {"http://h/p/com1.exe", "", ""},
      {"http://h/p/setup.exe.", "", ""},
      {"http://h/p/setup.exe%20", "setup.exe%20", "EXE%20"},  // still encoded here
      {"http://h/p/a*.exe", "", ""},
  };
  for (const Case& c : cases) {
    std::string name = PackageFileName(c.url);
    EXPECT_EQ(c.name, name) << c.url;
    EXPECT_EQ(c.kind, PackageKind(name)) << c.url;
  }
}

TEST(PlainFileNames, RefusedNames) {
  struct Case {
    const char* name;
    bool plain;
  };
  // Device names (CON, PRN, AUX, NUL, COM1-9, LPT1-9, CONIN$, CONOUT$) are refused alone, with an
  // extension, or with a blank before the dot. Longer names that only begin with one, such as
  // console, com10, lpt0, nullx and AUXI, pass. Separators, colons, tabs, wildcards, pipes, angle
  // brackets, quotes, a trailing dot or blank, "." and ".." are all refused.
  const Case cases[] = {
      {"setup.exe", true},     {"a b (x86).dll", true},  {"console.exe", true},  {"com10.dll", true},
      {"lpt0.txt", true},      {"nullx", true},          {"com.exe", true},      {"AUXI.cab", true},
      {"", false},             {".", false},             {"..", false},          {"a\\b", false},
      {"a/b", false},          {"c:x", false},           {"a\tb", false},        {"CON", false},
      {"con", false},          {"Prn.txt", false},       {"aux.tar.gz", false},  {"NUL", false},
      {"nul .cab", false},     {"COM1", false},          {"com9.exe", false},    {"LPT1", false},
      {"lpt9.dll", false},     {"CONIN$", false},        {"conout$.x", false},   {"setup.exe.", false},
      {"setup.exe ", false},   {"a*.dll", false},        {"a?.dll", false},      {"a|b", false},
      {"a<b", false},          {"a>b", false},           {"a\"b", false},
  };
  // The name is printed in brackets so that blanks at its end can be seen in a failure.
  for (const Case& c : cases) EXPECT_EQ(c.plain, IsPlainFileName(c.name)) << "[" << c.name << "]";
}

TEST(BridgeList, NameAndRebuild) {
  // BridgeListName keeps what follows the last ';', or the whole text when there is none.
  EXPECT_EQ("mod", BridgeListName("corvale;mod"));
  EXPECT_EQ("mod", BridgeListName("x;corvale;mod"));
  EXPECT_EQ("mod", BridgeListName("mod"));

  // The rebuild drops every entry equal to the name regardless of case, and drops empty entries.
  // When the flag is true it appends the name in the caller's case. It always writes the "list:"
  // prefix, whether or not the input had one: "list:a,Mod,c" with MOD gives "list:a,c,MOD".
  EXPECT_EQ("list:a,c,MOD", RebuildBridgeList("list:a,Mod,c", "MOD", true));
  EXPECT_EQ("list:a,c", RebuildBridgeList("list:a,Mod,c,mod", "MOD", false));
  EXPECT_EQ("list:mod", RebuildBridgeList("", "mod", true));
  EXPECT_EQ("list:a,mod", RebuildBridgeList("a,,", "mod", true));
  EXPECT_EQ("list:", RebuildBridgeList("list:mod", "mod", false));
}

}  // namespace
}  // namespace corvale
