// The site operator's check of a setup info: one small document per
// finding, the listing of what the client reads, and the package digests.
#include "tools/seal/setup_info_check.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/hex_digest.h"
#include "core/sha256.h"
#include "core/text_util.h"

namespace corvale {
namespace {

// A well-formed lowercase 64-hex-digit digest that matches no package file the tests write.
const char kHash[] = "0b4c0d4f7f1d3c2a5e6b7a8c9d0e1f2a3b4c5d6e7f8091a2b3c4d5e6f708192a";
// Both conditions carry non-empty bit lists, so a module with them applies somewhere and draws no
// "applies-nowhere".
const char kConditions[] =
    "<Condition type=\"os\" version=\"windows[7-]\" bit=\"32;64\"/>"
    "<Condition type=\"browser\" version=\"chrome[60-]\" bit=\"32;64\" language=\"\"/>";

// A module that draws no finding, with `attributes` replacing or adding
// attributes and `conditions` its Condition elements.
std::string Module(const std::string& attributes, const std::string& conditions = kConditions,
                   const std::string& must = "Y") {
  // Every module gets id "m1", so two modules built here trip "duplicate-id".
  return "<Module id=\"m1\" name=\"M\" version=\"1.0\" must=\"" + must +
         "\" clsid=\"{8E1B3C2D-5A4F-4B6E-9C7D-0F1E2D3C4B5A}\" " + attributes + ">" + conditions + "</Module>";
}

std::string Document(const std::string& modules) { return "<SetupInfo>" + modules + "</SetupInfo>"; }

// Relative CAB path with a well-formed hash and empty cab2: the case that expects no finding.
std::string Clean(const std::string& extra = "") {
  return Module("cab=\"pkg/m.cab\" cab2=\"\" hash=\"" + std::string(kHash) + "\"" + extra);
}

// Compact "E:" or "W:" plus module number and kind per finding, in report order; module 0 marks a
// finding about the whole document, as "no-modules" and "not-xml" show.
std::string Findings(const CheckReport& report) {
  std::string text;
  for (const CheckFinding& finding : report.findings) {
    text += (finding.level == kCheckError ? "E:" : "W:") + std::to_string(finding.module) + ":" + finding.kind + ";";
  }
  return text;
}

TEST(SetupInfoCheck, OneDocumentPerFinding) {
  const struct {
    const char* what;
    std::string xml;
    std::string server;
    std::string expected;  // level:module:kind; ...
  } cases[] = {
      {"clean", Document(Clean()), "http://m.example.com/", ""},
      {"lower-case must",
       Document(Module("cab=\"pkg/m.cab\" hash=\"" + std::string(kHash) + "\"", kConditions, "y")), "", "W:1:must;"},
      {"must word", Document(Module("cab=\"pkg/m.cab\" hash=\"" + std::string(kHash) + "\"", kConditions, "yes")), "",
       "W:1:must;"},
      {"must N is optional", Document(Module("cab=\"pkg/m.cab\" hash=\"" + std::string(kHash) + "\"", kConditions, "N")),
       "", ""},
      {"EXE without hash", Document(Module("cab=\"pkg/setup.exe\" hash=\"\"")), "", "W:1:no-hash;"},
      {"CAB with short hash", Document(Module("cab=\"pkg/m.cab\" hash=\"0b4c\"")), "", "W:1:bad-hash;"},
      {"upper-case hash never matches",
       Document(Module("cab=\"pkg/m.cab\" hash=\"" + ToUpperText(kHash) + "\"")), "", "W:1:bad-hash;"},
      {"other kinds need no hash", Document(Module("cab=\"pkg/readme.txt\" hash=\"\"")), "", ""},
      {"unknown type word",
       Document("<Module id=\"m1\" must=\"Y\" clsid=\"SERVICE:Agent\" cab=\"pkg/m.cab\" hash=\"" + std::string(kHash) +
                "\">" + kConditions + "</Module>"),
       "", "W:1:unknown-type;"},
      {"condition type in upper case",
       Document(Module("cab=\"pkg/m.cab\" hash=\"" + std::string(kHash) + "\"",
                       std::string(kConditions) + "<Condition type=\"OS\" version=\"windows[xp-]\" bit=\"32\"/>")),
       "", "W:1:condition-type;"},
      {"no conditions", Document(Module("cab=\"pkg/m.cab\" hash=\"" + std::string(kHash) + "\"", "")), "",
       "W:1:applies-nowhere;"},
      {"empty os bit list",
       Document(Module("cab=\"pkg/m.cab\" hash=\"" + std::string(kHash) + "\"",
                       "<Condition type=\"os\" version=\"windows[7-]\" bit=\"\"/>"
                       "<Condition type=\"browser\" version=\"chrome[60-]\" bit=\"32\"/>")),
       "", "W:1:applies-nowhere;"},
      {"root without modules", "<SetupInfo><module id=\"lower-case element\"/></SetupInfo>", "", "W:0:no-modules;"},
      {"not XML", "just text", "", "E:0:not-xml;"},
      {"absolute package elsewhere",
       Document(Module("cab=\"https://cdn.example.net/m.cab\" hash=\"" + std::string(kHash) + "\"")),
       "http://m.example.com/site/", "W:1:foreign-package;"},
      {"absolute package on the module server",
       Document(Module("cab=\"HTTP://M.example.com/pkg/m.cab\" hash=\"" + std::string(kHash) + "\"")),
       "http://m.example.com/site/", ""},
      {"duplicate id", Document(Clean() + Clean()), "", "W:2:duplicate-id;"},
      {"package URL without a file name", Document(Module("cab=\"pkg/\" hash=\"" + std::string(kHash) + "\"")), "",
       "W:1:package-name;"},
      {"no package at all", Document(Module("cab=\"\" cab2=\"\" hash=\"\"")), "", "W:1:no-package;"},
  };
  // The server URL is empty in most cases, which leaves the foreign-package check off.
  for (const auto& c : cases) {
    CheckOptions options;
    options.server_url = c.server;
    CheckReport report = CheckSetupInfo(c.xml, options);
    EXPECT_EQ(c.expected, Findings(report)) << c.what << "\n" << FormatFindings(report);
    // HasErrors must be true exactly when the expected string holds an error.
    EXPECT_EQ(c.expected.find("E:") != std::string::npos, report.HasErrors()) << c.what;
  }
}

TEST(SetupInfoCheck, ListsModulesAsTheClientReadsThem) {
  CheckReport report = CheckSetupInfo(
      Document("<Module id=\"tool\" name=\"  Sample Tool \" version=\"2.1;[F]\" must=\"N\" "
               "clsid=\"[APPLICATION2:HKLM;Software\\Example;Path;;RCN]\" cab=\"pkg/tool.exe\" "
               "cab2=\"http://backup.example.com/tool.exe\" hash=\"" + std::string(kHash) + "\" option=\"/S\">" +
               kConditions + "</Module>"),
      CheckOptions());
  EXPECT_EQ(1, report.modules);
  // The listing shows the name trimmed, the clsid's brackets stripped and split at its first colon
  // into type and key, and the text after the version's semicolon quoted apart.
  EXPECT_EQ(
      "module 1: tool\n"
      "  name:     Sample Tool\n"
      "  type:     APPLICATION2\n"
      "  key:      HKLM;Software\\Example;Path;;RCN\n"
      "  version:  2.1 (FileVersion, \";[F]\")\n"
      "  must:     no\n"
      "  os:       version \"windows[7-]\", bit \"32;64\"\n"
      "  browser:  version \"chrome[60-]\", bit \"32;64\", language \"\"\n"
      "  package:  pkg/tool.exe (EXE)\n"
      "  backup:   http://backup.example.com/tool.exe (EXE), absolute\n"
      "  hash:     " + std::string(kHash) + "\n"
      "  option:   /S\n",
      report.listing);
  EXPECT_EQ("1 module, 0 warnings, 0 errors\n", FormatFindings(report));

  // With the module server, a relative package URL is shown as the install
  // manager joins it.
  CheckOptions options;
  options.server_url = "https://modules.example.com/site/";
  // Reuses `report`; the listing must join the relative path onto the server URL.
  report = CheckSetupInfo(Document(Clean()), options);
  EXPECT_NE(std::string::npos,
            report.listing.find("  package:  pkg/m.cab (CAB) -> https://modules.example.com/site/pkg/m.cab\n"))
      << report.listing;
}

// Two files hold the same bytes: one under pkg/ for path lookups, one at the top for lookups by
// bare file name.
class PackageFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/corvale-check-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    dir_ = pattern;
    ASSERT_EQ(0, std::system(("mkdir -p '" + dir_ + "/pkg'").c_str()));
    std::ofstream(dir_ + "/pkg/m.cab", std::ios::binary) << "package bytes";
    std::ofstream(dir_ + "/flat.cab", std::ios::binary) << "package bytes";
    SecretBytes digest;
    const std::string bytes = "package bytes";
    // Digest of the bytes both package files hold, used as the matching hash.
    ASSERT_EQ(0, Sha256Digest(bytes.data(), bytes.size(), &digest));
    hash_ = HexDigest(digest.data(), digest.size());
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  std::string dir_;
  std::string hash_;
};

TEST_F(PackageFolderTest, PackagesAreHashedAndCompared) {
  const struct {
    const char* what;
    std::string cab;
    std::string cab2;
    std::string hash;
    std::string expected;
  } cases[] = {
      {"path below the folder", "pkg/m.cab", "", hash_, ""},
      {"absolute URL by its file name", "http://cdn.example.net/x/flat.cab", "", hash_, ""},
      {"other digest", "pkg/m.cab", "", kHash, "E:1:package-mismatch;"},
      {"missing package", "pkg/absent.cab", "", hash_, "E:1:package-missing;"},
      {"missing backup only warns", "pkg/m.cab", "pkg/absent.cab", hash_, "W:1:package-missing;"},
      {"path that leaves the folder falls back to the name", "../pkg/m.cab", "", hash_, "E:1:package-missing;"},
  };
  for (const auto& c : cases) {
    CheckOptions options;
    options.packages_dir = dir_;
    // Only the packages folder is set, so the only findings expected come from the package
    // digests.
    CheckReport report =
        CheckSetupInfo(Document(Module("cab=\"" + c.cab + "\" cab2=\"" + c.cab2 + "\" hash=\"" + c.hash + "\"")),
                       options);
    EXPECT_EQ(c.expected, Findings(report)) << c.what << "\n" << FormatFindings(report);
  }
}

}  // namespace
}  // namespace corvale
